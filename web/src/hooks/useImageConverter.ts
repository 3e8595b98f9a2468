// The conversion steps bound to the page's application and loading stores.
import { mkdir } from "../ipc/plugins/fs";
import { invoke } from "../ipc/transport";
import { appStore } from "../stores/appStore";
import { loadingStore } from "../stores/loadingStore";
import { createImageConverter, type ImageConverter } from "./imageConverter";

const converter: ImageConverter = createImageConverter({
  invoke: (command, args) => invoke(command, args),
  app: appStore,
  loading: loadingStore,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  makeFolder: (path) => mkdir(path, { recursive: true }),
});

export function useImageConverter(): ImageConverter {
  return converter;
}
