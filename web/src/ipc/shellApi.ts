// What the foundation of the front end uses of the shell's plugins (windows, dialogs, paths,
// text files, the version query), behind small interfaces that helpers and views can be
// tested against.
import { getVersion } from "./plugins/app";
import * as dialog from "./plugins/dialog";
import * as fs from "./plugins/fs";
import * as opener from "./plugins/opener";
import * as path from "./plugins/path";
import { AppWindow, type WindowOptions } from "./plugins/window";

/** The window plugin's options, with the page, title and size always given. */
export interface WindowCreateOptions extends WindowOptions {
  url: string;
  title: string;
  width: number;
  height: number;
}

export interface CloseRequest {
  preventDefault(): void;
}

export interface WindowControl {
  /** Labels of every open window of the application. */
  labels(): Promise<string[]>;
  focus(label: string): Promise<void>;
  /** Asks the shell for a window; resolves on its created notification, rejects with the failure text. */
  create(label: string, options: WindowCreateOptions): Promise<void>;
  close(label: string): Promise<void>;
  /** Runs the handler when the window is asked to close; the handler may prevent it. */
  onCloseRequested(label: string, handler: (request: CloseRequest) => void | Promise<void>): Promise<() => void>;
  outerPosition(label: string): Promise<{ x: number; y: number }>;
  outerSize(label: string): Promise<{ width: number; height: number }>;
  scaleFactor(label: string): Promise<number>;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  title?: string;
  filters?: DialogFilter[];
}

export interface AskDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export const windowControl: WindowControl = {
  labels: async () => (await AppWindow.getAll()).map((w) => w.label),
  focus: (label) => new AppWindow(label).setFocus(),
  create: async (label, options) => {
    await AppWindow.create(label, options);
  },
  close: (label) => new AppWindow(label).close(),
  onCloseRequested: (label, handler) =>
    new AppWindow(label).onCloseRequested(async (request) => {
      try {
        await handler(request);
      } catch (err) {
        console.error("[Window] close handling failed:", err);
      }
    }),
  outerPosition: (label) => new AppWindow(label).outerPosition(),
  outerSize: (label) => new AppWindow(label).outerSize(),
  scaleFactor: (label) => new AppWindow(label).scaleFactor(),
};

/** The open dialog: a path, a list of paths with `multiple`, or null when the user cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return dialog.open(options);
}

/** The ask dialog with two buttons; true when the first (ok) button was chosen. */
export function askDialog(message: string, options: AskDialogOptions): Promise<boolean> {
  return dialog.ask(message, options);
}

export const appVersion = getVersion;
export const readTextFile = fs.readTextFile;
export const openUrl = opener.openUrl;

export function pathJoin(paths: string[]): Promise<string> {
  return path.join(...paths);
}

export const pathDirname = path.dirname;
