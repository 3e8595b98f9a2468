import { Application, Graphics } from "pixi.js";
import { useEffect, useRef, useState } from "react";
import { CANVAS_HEIGHT, CANVAS_WIDTH, createDots, stepDots } from "./bouncingDots";

/** 120 bouncing dots drawn by the 2D renderer, so the measures are taken under rendering load. */
export function DotsCanvas() {
  const host = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    const app = new Application();
    let initialised = false;
    let cancelled = false;
    app
      .init({
        width: CANVAS_WIDTH,
        height: CANVAS_HEIGHT,
        background: "#0a0a14",
        antialias: false,
        preference: ["webgl", "canvas"],
      })
      .then(() => {
        initialised = true;
        if (cancelled) {
          app.destroy(true, { children: true });
          return;
        }
        host.current?.appendChild(app.canvas);
        const dots = createDots();
        const shapes = dots.map((d) => {
          const g = new Graphics().circle(0, 0, d.radius).fill(d.colour);
          app.stage.addChild(g);
          return g;
        });
        app.ticker.add(() => {
          stepDots(dots);
          dots.forEach((d, i) => shapes[i].position.set(d.x, d.y));
        });
      })
      .catch((err) => {
        console.error("[IpcLatencyTest] renderer unavailable:", err);
        setFailure("The renderer could not start; the measures run without rendering load.");
      });
    return () => {
      cancelled = true;
      if (initialised) app.destroy(true, { children: true });
    };
  }, []);

  return (
    <div className="rounded border border-cyan-500/30" style={{ width: CANVAS_WIDTH, height: CANVAS_HEIGHT }} ref={host}>
      {failure && <p className="p-3 text-xs text-gray-400">{failure}</p>}
    </div>
  );
}
