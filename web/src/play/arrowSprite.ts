// The stand-in vehicle look where no vehicle sprite is loaded.

/** A 24 x 24 arrow pointing up, drawn on a canvas. */
export function arrowVehicleSprite(): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = 24;
  canvas.height = 24;
  const g = canvas.getContext("2d")!;
  g.fillStyle = "#f4d35e";
  g.beginPath();
  g.moveTo(12, 1);
  g.lineTo(22, 22);
  g.lineTo(12, 17);
  g.lineTo(2, 22);
  g.closePath();
  g.fill();
  g.fillStyle = "#ee964b";
  g.fillRect(10, 8, 4, 6);
  return canvas;
}
