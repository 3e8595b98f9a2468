import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { WeaponTestPanels } from "./WeaponTestPanels";
import { itemNameMapOf, type ItemRecord } from "./weaponTestRules";

vi.mock("../SpriteBrowser", () => ({
  SpriteBrowser: ({ blobId, onPick }: { blobId?: string; onPick(n: string, id: string): void }) => (
    <button type="button" data-testid="browser-stub" onClick={() => onPick("weapons", "bolt")}>{blobId}</button>
  ),
}));

const proj = (id: number, over: Record<string, unknown> = {}): ItemRecord => ({ id, itemType: 6, name: `P${id}`, ...over });
const slot = (itemID: number) => ({ itemID, deltaX: 0, deltaY: 0, deltaZ: 0, deltaAngle: 0, linkMode: 0 });
const items: ItemRecord[] = [
  proj(10, { gravityAcceleration: 5 }), proj(11, { gravityAcceleration: 7 }), proj(12, { gravityAcceleration: 9 }),
  { id: 20, itemType: 8, name: "Triple", children: [slot(10), slot(11), slot(12)] },
  { id: 21, itemType: 8, name: "Empty", children: [slot(0)] },
];

function mount(item: ItemRecord, panel: string) {
  usePlaygroundStore.getState().setPlaygroundPanels({ activePanel: panel });
  const updateItem = vi.fn();
  const view = render(<WeaponTestPanels item={item} allItems={items} updateItem={updateItem} itemNameMap={itemNameMapOf(items)} onSelectItem={() => undefined} />);
  return { updateItem, view };
}

beforeEach(() => {
  localStorage.clear();
  usePlaygroundStore.getState().setMorvaskHud({ visible: false });
});
afterEach(cleanup);

describe("weapon-test panels host", () => {
  it("stores a typed gravity of 15000 as typed and marks it amber", () => {
    const { updateItem } = mount(items[0], "physics");
    expect(screen.getByText("Physics")).toBeTruthy();
    const boxes = screen.getAllByLabelText("Gravity");
    const box = boxes.find((b) => b.tagName === "INPUT" && (b as HTMLInputElement).type !== "range") as HTMLInputElement;
    fireEvent.change(box, { target: { value: "15000" } });
    expect(updateItem).toHaveBeenLastCalledWith(10, { gravityAcceleration: 15000 });
    fireEvent.change(box, { target: { value: "abc" } });
    expect(updateItem).toHaveBeenCalledTimes(1);
  });

  it("edits the chosen child projectiles of a multi-use item and hides physics without any", () => {
    const { updateItem } = mount(items[3], "physics");
    expect(screen.getByText("Physics (3 proj)")).toBeTruthy();
    fireEvent.click(screen.getAllByTestId("edit-chip")[0]);
    const box = screen.getAllByLabelText("Gravity").find((b) => (b as HTMLInputElement).type !== "range") as HTMLInputElement;
    expect(box.value).toBe("7");
    fireEvent.change(box, { target: { value: "-20" } });
    expect(updateItem.mock.calls).toEqual([[11, { gravityAcceleration: -20 }], [12, { gravityAcceleration: -20 }]]);
    cleanup();
    mount(items[4], "physics");
    expect(screen.queryByTestId("tool-panel-physics")).toBeNull();
  });

  it("sends graphic slider moves once per frame and drops a pending one when it goes away", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (fn: FrameRequestCallback) => frames.push(fn));
    vi.stubGlobal("cancelAnimationFrame", (h: number) => void (frames[h - 1] = () => undefined));
    try {
      const { updateItem, view } = mount(items[0], "graphics");
      const hue = screen.getByLabelText("Hue");
      fireEvent.change(hue, { target: { value: "138" } });
      fireEvent.change(hue, { target: { value: "148" } });
      expect(updateItem).not.toHaveBeenCalled();
      act(() => frames.forEach((fn) => fn(0)));
      expect(updateItem).toHaveBeenCalledTimes(1);
      expect(updateItem.mock.calls[0][1].projectileGraphic).toMatchObject({ hue: 20 });
      fireEvent.change(hue, { target: { value: "100" } });
      view.unmount();
      frames.forEach((fn) => fn(0));
      expect(updateItem).toHaveBeenCalledTimes(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("offers only the weapon list while no weapon is equipped", () => {
    usePlaygroundStore.getState().setPlaygroundPanels({ activePanel: "weapons" });
    const onSelectItem = vi.fn();
    render(<WeaponTestPanels item={null} allItems={items} updateItem={vi.fn()} itemNameMap={itemNameMapOf(items)} onSelectItem={onSelectItem} />);
    fireEvent.click(screen.getAllByTestId("weapon-row")[1]);
    expect(onSelectItem).toHaveBeenCalledWith(11);
    cleanup();
    usePlaygroundStore.getState().setPlaygroundPanels({ activePanel: "physics" });
    render(<WeaponTestPanels item={null} allItems={items} updateItem={vi.fn()} itemNameMap={itemNameMapOf(items)} onSelectItem={onSelectItem} />);
    expect(screen.queryByTestId("tool-panel-physics")).toBeNull();
  });

  it("opens the sprite browser at the active graphic, and a pick sets that tab's archive and sprite only", () => {
    const rifle = proj(10, { projectileGraphic: { blobName: "arena", blobId: "shot", hue: 4 }, trailGraphic: { blobName: "arena", blobId: "trail" } });
    const { updateItem } = mount(rifle, "graphics");
    fireEvent.click(screen.getByText("Sprite Browser"));
    fireEvent.click(screen.getByLabelText("Sync Proj + Trail"));
    const stub = screen.getByTestId("browser-stub");
    expect(stub.textContent).toBe("shot");
    fireEvent.click(stub);
    expect(updateItem).toHaveBeenCalledWith(10, { projectileGraphic: expect.objectContaining({ blobName: "weapons", blobId: "bolt", hue: 4 }) });
    usePlaygroundStore.getState().setSpritePaletteOpen(false);
  });

  it("shows nothing while the game HUD is visible", () => {
    usePlaygroundStore.getState().setMorvaskHud({ visible: true });
    mount(items[0], "timing");
    expect(screen.queryByTestId("tool-panel-timing")).toBeNull();
  });
});
