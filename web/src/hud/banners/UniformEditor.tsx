// The uniform editor: three local team colours with their shade ramps and the class HSV modifiers,
// written to the store 150 ms after the last change; "Copy CFG" copies them as a zone Colors line.
import { useEffect, useRef, useState } from "react";
import { uniformCfgLine } from "./bannerCodec";
import { hsvToRgb, parseHex, rgbHex, rgbToHsv, shadeRamp, type Rgb } from "./colourRules";
import { HsvPicker } from "./HsvPicker";
import {
  CHANNEL_SWATCHES, channelOfKey, randomUniform, resetUniform, startingColours, UNIFORM_CHANNELS, UNIFORM_WRITE_DELAY_MS, uniformStateLine, type UniformSettings, type UniformTriple,
} from "./uniformRules";

export interface UniformEditorProps {
  settings(): UniformSettings;
  onChange(settings: UniformSettings): void;
  /** The zone's team colours as 0xRRGGBB, when known. */
  serverColours(): readonly number[] | null;
  copyText(text: string): Promise<void>;
  onClose(): void;
}

const SLIDERS = [
  ["Hue", "classHue", 0, 240],
  ["Saturation", "classSat", -100, 100],
  ["Value", "classVal", -100, 100],
] as const;

export function UniformEditor({ settings, onChange, serverColours, copyText, onClose }: UniformEditorProps) {
  const [state, setState] = useState<UniformSettings>(() => settings());
  const [shown, setShown] = useState<UniformTriple>(() => startingColours(state.colours, serverColours()));
  const [channel, setChannel] = useState(0);
  const [typed, setTyped] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef(state);

  const change = (next: UniformSettings) => {
    setState(next);
    latest.current = next;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => onChange(latest.current), UNIFORM_WRITE_DELAY_MS);
  };
  useEffect(() => () => {
    // a change still waiting is written when the editor closes
    if (timer.current !== undefined) {
      clearTimeout(timer.current);
      onChange(latest.current);
    }
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const setColour = (c: Rgb) => {
    const colours = shown.map((k, i) => (i === channel ? c : k)) as UniformTriple;
    setShown(colours);
    change({ ...latest.current, colours });
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement) return;
      if (e.code === "Escape") {
        e.stopPropagation();
        e.preventDefault();
        onClose();
        return;
      }
      const c = channelOfKey(e.key);
      if (c !== null) setChannel(c);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const current = shown[channel];
  const hsv = rgbToHsv(current);
  return (
    <div data-testid="uniform-editor" className="absolute inset-0 z-30 flex items-center justify-center bg-black/60 text-xs text-gray-100">
      <div className="flex w-[34rem] max-w-[98%] flex-col gap-2 rounded border border-cyan-500/60 bg-gray-900/95 p-3">
        <div className="font-bold text-cyan-300">Uniform Editor</div>
        <div className="text-gray-400">Press 1/2/3 to switch channels</div>
        <div className="flex gap-2">
          {UNIFORM_CHANNELS.map((name, i) => (
            <button key={name} type="button" className={`flex items-center gap-1 px-2 ${i === channel ? "btn-neon" : ""}`} onClick={() => setChannel(i)}>
              <span className="inline-block h-3 w-3 border border-gray-500" style={{ background: CHANNEL_SWATCHES[i] }} />
              {name}
            </button>
          ))}
        </div>
        <div className="flex gap-3">
          <div className="w-56">
            <HsvPicker hsv={hsv} onChange={(v) => setColour(hsvToRgb(v.h, v.s, v.v))} />
            <input
              aria-label="Colour"
              className="input-neon mt-1 w-24"
              value={typed ?? rgbHex(current)}
              onChange={(e) => {
                setTyped(e.target.value);
                const c = parseHex(e.target.value);
                if (c) setColour(c);
              }}
              onBlur={() => setTyped(null)}
            />
          </div>
          <div className="flex flex-1 flex-col gap-1">
            {shown.map((c, i) => (
              <div key={i} data-testid="shade-ramp" className="flex h-4">
                {shadeRamp(c).map((s, k) => (
                  <span key={k} className="flex-1" style={{ background: rgbHex(s) }} />
                ))}
              </div>
            ))}
            <div className="mt-2 text-gray-400">Class HSV Modifiers</div>
            {SLIDERS.map(([label, key, min, max]) => (
              <label key={key} className="flex items-center gap-2">
                <span className="w-16">{label}</span>
                <input type="range" min={min} max={max} value={state[key]} onChange={(e) => change({ ...latest.current, [key]: Number(e.target.value) })} />
                <span className="w-8 text-right">{state[key]}</span>
              </label>
            ))}
          </div>
        </div>
        <div data-testid="uniform-state" className={state.colours ? "text-amber-300" : "text-gray-400"}>{uniformStateLine(state.colours)}</div>
        {note && <div className="text-gray-300">{note}</div>}
        <div className="flex gap-2">
          <button type="button" className="btn-neon px-2" onClick={() => { const r = resetUniform(); setShown(startingColours(null, serverColours())); change(r); }}>Reset</button>
          <button type="button" className="btn-neon px-2" onClick={() => { const r = randomUniform(Math.random); setShown(r.colours!); change(r); }}>Randomize</button>
          <button
            type="button"
            className="btn-neon px-2"
            onClick={() => {
              const line = uniformCfgLine(shown);
              void copyText(line).then(() => setNote(`Copied: ${line}`), () => setNote(line));
            }}
          >
            Copy CFG
          </button>
          <span className="flex-1" />
          <button type="button" className="btn-neon px-2" onClick={onClose}>Close (ESC)</button>
        </div>
      </div>
    </div>
  );
}
