import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { itemEditorStore } from "../stores/useDataEditorStores";
import { PanelSelector } from "./PanelSelector";

afterEach(cleanup);

describe("panel selector undo and redo", () => {
  it("drives the item editor's undo stack, enabled only while it has entries", () => {
    const itemUndo = vi.fn();
    const itemRedo = vi.fn();
    act(() => itemEditorStore.setState({ itemUndoStack: [], itemRedoStack: [], itemUndo, itemRedo }));
    render(<PanelSelector />);
    const undo = screen.getByText("Undo") as HTMLButtonElement;
    const redo = screen.getByText("Redo") as HTMLButtonElement;
    expect([undo.disabled, redo.disabled]).toEqual([true, true]);
    act(() => itemEditorStore.setState({ itemUndoStack: [{} as never] }));
    expect([undo.disabled, redo.disabled]).toEqual([false, true]);
    fireEvent.click(undo);
    expect(itemUndo).toHaveBeenCalledTimes(1);
    act(() => itemEditorStore.setState({ itemUndoStack: [], itemRedoStack: [{} as never] }));
    fireEvent.click(redo);
    expect(itemRedo).toHaveBeenCalledTimes(1);
    expect(undo.disabled).toBe(true);
  });
});
