// The warp loading screen: streaks flying out of the centre, rings growing every 0.8 s, a pulsing
// glow, and the message in the middle.
import { useMemo } from "react";
import { warpStreaks } from "./warpStreaks";

const KEYFRAMES = `
@keyframes mvk-warp-streak { from { transform: rotate(var(--a)) translateX(0) scaleX(0.2); opacity: 0; } 15% { opacity: 1; } to { transform: rotate(var(--a)) translateX(var(--d)) scaleX(1); opacity: 1; } }
@keyframes mvk-warp-ring { from { transform: translate(-50%, -50%) scale(0); opacity: 0.6; } to { transform: translate(-50%, -50%) scale(6); opacity: 0; } }
@keyframes mvk-warp-glow { 0%, 100% { opacity: 0.45; transform: translate(-50%, -50%) scale(1); } 50% { opacity: 0.8; transform: translate(-50%, -50%) scale(1.15); } }`;

export function WarpLoadingScreen({ message }: { message: string }) {
  const streaks = useMemo(() => warpStreaks(), []);
  return (
    <div data-testid="warp-loading" style={{ position: "absolute", inset: 0, overflow: "hidden", background: "#000", zIndex: 50, pointerEvents: "none" }}>
      <style>{KEYFRAMES}</style>
      {streaks.map((s, i) => {
        const [r, g, b] = s.colour;
        const tail = s.bright ? `linear-gradient(to right, rgba(${r},${g},${b},0), rgb(${r},${g},${b}) 70%, #fff)` : `linear-gradient(to right, rgba(${r},${g},${b},0), rgb(${r},${g},${b}))`;
        return (
          <div
            key={i}
            style={{
              position: "absolute", left: "50%", top: "50%", width: `${s.length * 10}px`, height: `${s.width}px`, background: tail,
              transformOrigin: "0 50%", animation: `mvk-warp-streak ${s.durationS}s linear ${s.delayS}s infinite`,
              ["--a" as string]: `${s.angle}rad`, ["--d" as string]: `${s.travelPx}px`,
            }}
          />
        );
      })}
      {Array.from({ length: 5 }, (_, i) => (
        <div
          key={`ring${i}`}
          style={{ position: "absolute", left: "50%", top: "50%", width: 120, height: 120, borderRadius: "50%", border: "1px solid rgba(140,180,255,0.5)", animation: `mvk-warp-ring 4s linear ${i * 0.8}s infinite` }}
        />
      ))}
      <div style={{ position: "absolute", left: "50%", top: "50%", width: 160, height: 160, borderRadius: "50%", background: "radial-gradient(circle, rgba(170,200,255,0.7), transparent 70%)", animation: "mvk-warp-glow 3s ease-in-out infinite" }} />
      <div style={{ position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", color: "#e6eeff", fontSize: 18, letterSpacing: 1, textShadow: "0 0 8px rgba(120,160,255,0.9)" }}>
        {message}
      </div>
    </div>
  );
}
