// The cinematic loading screen: one picture per stage of the zone's image set, appearing in turn,
// fading in while it slowly zooms and pans, under a vignette, a gradient and a fine noise.
import { useEffect, useRef, useState } from "react";
import { readDir } from "../../ipc/plugins/fs";
import { appDataDir } from "../../ipc/plugins/path";
import { convertFileSrc } from "../../ipc/transport";
import {
  BUILT_IN_SETS, cinematicLooks, cinematicStagesFor, FADE_OUT_MS, scanUserSets, type CinematicSets, type CinematicStage,
} from "../../services/cinematicSets";

// Page-level, so a screen mounted again while still active continues where it was.
const page = { since: null as number | null, picks: [] as string[], key: "" };
let userSets: Promise<CinematicSets> | null = null;
let preloaded: Promise<void> | null = null;

function loadUserSets(): Promise<CinematicSets> {
  userSets ??= scanUserSets({ appDataDir, readDir, fileUrl: convertFileSrc });
  return userSets;
}

/** Every built-in and user image loaded once (a failed one counts as loaded). */
function preloadAll(user: CinematicSets): Promise<void> {
  preloaded ??= Promise.all(
    [...BUILT_IN_SETS.values(), ...user.values()].flatMap((set) => [...set.values()].flat()).map(
      (src) => new Promise<void>((done) => {
        const img = new Image();
        img.onload = img.onerror = () => done();
        img.src = src;
      }),
    ),
  ).then(() => undefined);
  return preloaded;
}

const NOISE = "url(\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='128' height='128'><filter id='n'><feTurbulence type='fractalNoise' baseFrequency='0.9' numOctaves='2'/></filter><rect width='128' height='128' filter='url(%23n)' opacity='0.5'/></svg>\")";

export interface CinematicLoadingScreenProps {
  active: boolean;
  fadeOut?: boolean;
  cfgPath: string;
}

export function CinematicLoadingScreen({ active, fadeOut = false, cfgPath }: CinematicLoadingScreenProps) {
  const [stages, setStages] = useState<CinematicStage[] | null>(null);
  const [, setTick] = useState(0);
  const frame = useRef(0);

  useEffect(() => {
    let live = true;
    void loadUserSets().then(async (user) => {
      await preloadAll(user);
      if (live) setStages(cinematicStagesFor(cfgPath, BUILT_IN_SETS, user));
    });
    return () => void (live = false);
  }, [cfgPath]);

  useEffect(() => {
    if (!active) {
      page.since = null;
      page.picks = [];
      return;
    }
    if (!stages) return;
    const key = `${cfgPath}|${stages.length}`;
    if (page.since === null || page.key !== key) {
      page.since = performance.now();
      page.key = key;
      page.picks = stages.map((s) => s.images[Math.floor(Math.random() * s.images.length)]);
    }
    const loop = () => {
      setTick((t) => t + 1);
      frame.current = requestAnimationFrame(loop);
    };
    frame.current = requestAnimationFrame(loop);
    return () => cancelAnimationFrame(frame.current);
  }, [active, stages, cfgPath]);

  if (!active || !stages || page.since === null) return null;
  const looks = cinematicLooks(performance.now() - page.since, stages.length);
  return (
    <div
      data-testid="cinematic-loading"
      style={{ position: "absolute", inset: 0, overflow: "hidden", background: "#000", zIndex: 50, opacity: fadeOut ? 0 : 1, transition: `opacity ${FADE_OUT_MS}ms ease` }}
    >
      {looks.map((l) => (
        <img
          key={l.index}
          src={page.picks[l.index]}
          alt=""
          draggable={false}
          style={{ position: "absolute", inset: 0, width: "100%", height: "100%", objectFit: "cover", opacity: l.opacity, transform: `scale(${l.scale}) translate(${l.x}%, ${l.y}%)` }}
        />
      ))}
      <div style={{ position: "absolute", inset: 0, background: "radial-gradient(ellipse at center, transparent 55%, rgba(0,0,0,0.75) 100%)" }} />
      <div style={{ position: "absolute", inset: 0, background: "linear-gradient(to top, rgba(0,0,0,0.85), transparent 35%)" }} />
      <div style={{ position: "absolute", inset: 0, backgroundImage: NOISE, opacity: 0.06, mixBlendMode: "overlay" }} />
    </div>
  );
}
