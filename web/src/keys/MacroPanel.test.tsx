import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createKeyBindingStore } from "./keyBindingStore";
import { MacroPanel, variableParts } from "./MacroPanel";
import type { DataFolder } from "./macroFiles";

afterEach(cleanup);

function memoryFolder(files: Record<string, string> = {}) {
  const data = new Map(Object.entries(files).map(([k, v]) => [`/data/${k}`, v]));
  const folder: DataFolder = {
    dir: "/data",
    exists: async (p) => data.has(p),
    readText: async (p) => data.get(p) ?? "",
    writeText: async (p, t) => void data.set(p, t),
    confirm: async () => false,
  };
  return { data, folder: async () => folder, list: async () => [...data.keys()].map((k) => k.slice(6)) };
}

describe("macro panel", () => {
  it("edits lines in place: Enter stores, Tab moves on storing, Escape cancels", () => {
    const store = createKeyBindingStore(null);
    const f = memoryFolder();
    render(<MacroPanel store={store} folder={f.folder} listFiles={f.list} onClose={vi.fn()} />);
    fireEvent.click(screen.getByTestId("macro-line-1").querySelector("button")!);
    fireEvent.change(screen.getByLabelText("Macro 1"), { target: { value: "gg %selfname" } });
    fireEvent.keyDown(screen.getByLabelText("Macro 1"), { key: "Tab" });
    expect(store.getState().macroTexts["Macro 1"]).toBe("gg %selfname");
    fireEvent.change(screen.getByLabelText("Macro 2"), { target: { value: "?help" } });
    fireEvent.keyDown(screen.getByLabelText("Macro 2"), { key: "Escape" });
    expect(store.getState().macroTexts["Macro 2"] ?? "").toBe("");
    expect(screen.getByTestId("macro-line-1").textContent).toContain("gg %selfname");
  });

  it("asks a name for the first save, never replaces a file without asking, and loads a browsed file", async () => {
    const store = createKeyBindingStore(null);
    const f = memoryFolder({ "old.mc1": "hello\nthere" });
    render(<MacroPanel store={store} folder={f.folder} listFiles={f.list} onClose={vi.fn()} />);
    store.getState().setMacroText("Macro 3", "x");
    fireEvent.click(screen.getByText("Save"));
    fireEvent.change(screen.getByPlaceholderText("filename.mc0"), { target: { value: "old.mc1" } });
    fireEvent.submit(screen.getByPlaceholderText("filename.mc0").closest("form")!);
    await screen.findByText("Not saved: old.mc1 already exists");
    expect(f.data.get("/data/old.mc1")).toBe("hello\nthere");
    fireEvent.click(screen.getByText("Save"));
    fireEvent.change(screen.getByPlaceholderText("filename.mc0"), { target: { value: "mine" } });
    fireEvent.submit(screen.getByPlaceholderText("filename.mc0").closest("form")!);
    await waitFor(() => expect(f.data.get("/data/mine.mc0")?.split("\n")[2]).toBe("x"));
    fireEvent.click(screen.getByText("Browse"));
    fireEvent.click(await screen.findByText("old.mc1"));
    await waitFor(() => expect(store.getState().getAllMacroTexts().slice(0, 3)).toEqual(["hello", "there", ""]));
    expect(screen.getByRole("heading").textContent).toBe("old.mc1");
  });

  it("colours chat variables", () => {
    expect(variableParts("at %coord with %count[Rocket] ok")).toEqual([
      { text: "at ", variable: false },
      { text: "%coord", variable: true },
      { text: " with ", variable: false },
      { text: "%count[Rocket]", variable: true },
      { text: " ok", variable: false },
    ]);
  });
});
