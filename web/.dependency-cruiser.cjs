// The front end's layer rule, checked by scripts/test: no import circle, and a folder imports only
// from folders before it in `layers` (the pure rules and formats at the bottom, the views and the
// app's chrome on top). Tests and the test mount page may import anything.
const layers = [
  "lib", "formats", "ipc", "workers", "services", "stores", "account", "keys", "net", "game", "itemStore", "bots", "render",
  "chat", "play", "hud", "hooks", "windows", "debug", "mapEditor", "levelViewer", "megamap", "views", "app", "roots", "entry",
];

const backPointing = layers.map((folder, i) => ({
  name: `layer-${folder}`,
  comment: `${folder}/ imports only from the folders before it: ${layers.slice(0, i).join(", ") || "none"}`,
  severity: "error",
  from: { path: `^src/${folder}/` },
  to: { path: `^src/(${layers.slice(i + 1).join("|") || "$^"}|testing)/|^src/main\\.tsx$` },
}));

module.exports = {
  forbidden: [
    { name: "no-circular", severity: "error", from: {}, to: { circular: true } },
    {
      name: "no-unlayered-folder",
      comment: "every folder under src/ has its place in the layer order",
      severity: "error",
      from: { path: "^src/[^/]+/", pathNot: `^src/(${[...layers, "testing", "test"].join("|")})/` },
      to: {},
    },
    ...backPointing,
  ],
  options: {
    // TypeScript's own parser, with the imports that exist only before compilation (type-only
    // imports and re-exports): a circle made of types alone is a circle too.
    tsConfig: { fileName: "tsconfig.json" },
    tsPreCompilationDeps: true,
    doNotFollow: { path: "node_modules" },
    exclude: { path: "\\.test\\.tsx?$|^src/test/" },
    includeOnly: "^src/",
  },
};
