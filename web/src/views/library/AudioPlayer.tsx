// Player of a WAV entry: its format, an in-memory audio element and a clickable waveform.
import { useEffect, useMemo, useRef, useState } from "react";
import { formatSize } from "./libraryModel";
import { formatTime, parseWavHeader, waveformPeaks, type WavInfo } from "./wav";

const BARS = 200;

export function AudioPlayer({ bytes, autoPlay }: { bytes: Uint8Array | null; autoPlay: boolean }) {
  const audioRef = useRef<HTMLAudioElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState(0);

  const info = useMemo<WavInfo | null>(() => {
    if (!bytes) return null;
    try {
      return parseWavHeader(bytes);
    } catch (err) {
      console.error("Failed to parse WAV header:", err);
      return null;
    }
  }, [bytes]);
  const peaks = useMemo(() => (bytes && info ? waveformPeaks(bytes, info, BARS) : []), [bytes, info]);
  const url = useMemo(
    () => (bytes ? URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "audio/wav" })) : null),
    [bytes],
  );
  useEffect(() => () => (url ? URL.revokeObjectURL(url) : undefined), [url]);

  useEffect(() => {
    setTime(0);
    setDuration(info?.duration ?? 0);
    const audio = audioRef.current;
    if (!audio || !url || !autoPlay) return;
    audio.play().catch((err) => console.warn("Autoplay failed:", err));
  }, [url, autoPlay, info]);

  const total = duration || info?.duration || 0;
  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    ctx.fillStyle = "#1a1a2e";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const barW = canvas.width / BARS;
    const played = total > 0 ? time / total : 0;
    peaks.forEach((p, i) => {
      const h = Math.max(1, p * canvas.height);
      ctx.fillStyle = i / BARS < played ? "#00d4ff" : "#4a5568";
      ctx.fillRect(i * barW, (canvas.height - h) / 2, Math.max(1, barW - 1), h);
    });
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(played * canvas.width - 1, 0, 2, canvas.height);
  }, [peaks, time, total]);

  if (!bytes) return <div className="p-6 text-center text-gray-500">No audio selected</div>;

  return (
    <div className="flex flex-col gap-2" data-testid="audio-player">
      {info && (
        <div className="flex flex-wrap gap-3 text-xs text-gray-400">
          <span>{info.channels === 1 ? "Mono" : "Stereo"}</span>
          <span>{info.sampleRate} Hz</span>
          <span>{info.bitsPerSample}-bit</span>
          <span>{formatSize(bytes.length)}</span>
        </div>
      )}
      <canvas
        ref={canvasRef}
        width={600}
        height={80}
        className="w-full cursor-pointer rounded"
        onClick={(e) => {
          const audio = audioRef.current;
          if (!audio || total <= 0) return;
          const rect = e.currentTarget.getBoundingClientRect();
          audio.currentTime = ((e.clientX - rect.left) / rect.width) * total;
        }}
      />
      <div className="flex items-center gap-2 text-xs">
        <button type="button" className="btn-neon px-2 py-1" onClick={() => void audioRef.current?.play().catch(() => {})}>
          ▶
        </button>
        <button type="button" className="btn-neon px-2 py-1" onClick={() => audioRef.current?.pause()}>
          ⏸
        </button>
        <span>
          {formatTime(time)} / {formatTime(total)}
        </span>
      </div>
      {url && (
        <audio
          ref={audioRef}
          src={url}
          onTimeUpdate={(e) => setTime(e.currentTarget.currentTime)}
          onLoadedMetadata={(e) => Number.isFinite(e.currentTarget.duration) && setDuration(e.currentTarget.duration)}
        />
      )}
    </div>
  );
}

export default AudioPlayer;
