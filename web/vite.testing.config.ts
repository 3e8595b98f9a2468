// The end-to-end suites' page of test mounts: its own bundle under /testing/, never part of
// the shipped front end. The suites serve it on the program's origin next to the shipped page.
import { defineConfig, mergeConfig } from "vite";
import shipped from "./vite.config";

export default mergeConfig(
  shipped,
  defineConfig({
    base: "/testing/",
    publicDir: false,
    build: { rollupOptions: { input: "testing.html" } },
  }),
);
