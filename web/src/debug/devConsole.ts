// The on-screen developer console of "?debug" pages. It ships inside the application (a chunk
// loaded only on such pages), so no script is fetched from the network.
import eruda from "eruda";

export function initDevConsole(): void {
  eruda.init();
}
