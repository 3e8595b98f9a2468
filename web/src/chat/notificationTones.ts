// Short synthesised notification sounds for new chat messages, one per kind of message.

export interface ToneSpec {
  wave: OscillatorType;
  frequencies: number[];
  /** Frequency reached at the end (a glide), when it differs. */
  glideTo?: number;
  lowpass?: number;
  durationMs: number;
}

const ACK: ToneSpec = { wave: "sine", frequencies: [587], durationMs: 40 };

export const NOTIFICATION_TONES: Readonly<Record<string, ToneSpec>> = {
  public: { wave: "sine", frequencies: [440], durationMs: 60 },
  team: { wave: "triangle", frequencies: [523], durationMs: 50 },
  squad: { wave: "sine", frequencies: [392, 494], durationMs: 70 },
  channel: { wave: "sawtooth", frequencies: [330], lowpass: 800, durationMs: 50 },
  system: { wave: "sine", frequencies: [880], glideTo: 660, durationMs: 100 },
  feedback: ACK,
  arena: ACK,
  notification: ACK,
};

export function toneFor(kind: string): ToneSpec | undefined {
  return NOTIFICATION_TONES[kind];
}

export type AudioContextFactory = () => AudioContext;

/** Plays the tone of one message kind; owns the audio context, created on first use. */
export class NotificationTones {
  private context: AudioContext | undefined;

  constructor(private readonly createContext: AudioContextFactory = () => new AudioContext()) {}

  /** Returns whether a tone was started. */
  play(kind: string, volume: number): boolean {
    const tone = toneFor(kind);
    if (!tone || !(volume > 0)) return false;
    const ctx = (this.context ??= this.createContext());
    if (ctx.state === "suspended") void ctx.resume().catch(() => undefined);
    const start = ctx.currentTime;
    const end = start + tone.durationMs / 1000;
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(Math.min(1, volume) * 0.3, start);
    gain.gain.exponentialRampToValueAtTime(0.001, end);
    let sink: AudioNode = gain;
    if (tone.lowpass !== undefined) {
      const filter = ctx.createBiquadFilter();
      filter.type = "lowpass";
      filter.frequency.setValueAtTime(tone.lowpass, start);
      filter.connect(gain);
      sink = filter;
    }
    gain.connect(ctx.destination);
    for (const frequency of tone.frequencies) {
      const osc = ctx.createOscillator();
      osc.type = tone.wave;
      osc.frequency.setValueAtTime(frequency, start);
      if (tone.glideTo !== undefined) osc.frequency.linearRampToValueAtTime(tone.glideTo, end);
      osc.connect(sink);
      osc.start(start);
      osc.stop(end);
    }
    return true;
  }
}
