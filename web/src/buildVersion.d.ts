/** The front end's version text at build time (web/package.json). */
declare const __BUILD_VERSION__: string;
