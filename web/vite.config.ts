/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readFileSync } from "node:fs";

const packageVersion = (JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8")) as { version: string }).version;

export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  // The build's own version text, for where the shell cannot tell the application's version.
  define: { __BUILD_VERSION__: JSON.stringify(packageVersion) },
  build: { outDir: "dist", emptyOutDir: true, sourcemap: false },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    // A ceiling for a loaded CI machine, not a speed goal: heavy table suites and the
    // component tests can take several seconds when every core is busy.
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
