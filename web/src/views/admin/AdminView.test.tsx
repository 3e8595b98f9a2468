import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const keyFile = { text: "" };
const proxied: { url: string; method: string; headers: Record<string, string>; body: string | null }[] = [];
const files = new Map<string, string>();
const feedback = [
  { id: 5, type: "bug", category: "ui", title: "Chat scroll", description: "", reporter: "a", client_version: "1.9.10", status: "open", upvotes: 2, upvoted_by: [], created_at: "2026-04-28T10:00:00Z" },
];

vi.mock("../../ipc/transport", () => ({
  invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === "hosted_config") return { url: "https://hosted.test/", publishableKey: "pk" };
    if (cmd === "admin_key_load") return keyFile.text;
    if (cmd === "admin_key_save") return void (keyFile.text = String(args.key));
    if (cmd === "admin_supabase_fetch") {
      proxied.push(args as never);
      return { status: 200, body: "[]" };
    }
    if (cmd === "detect_steam_morvask_path") return null;
    throw new Error(`unexpected ${cmd}`);
  },
  listen: async () => () => undefined,
  convertFileSrc: (p: string) => p,
}));
vi.mock("../../ipc/plugins/fs", () => ({
  readDir: async (dir: string) => [...files.keys()].filter((p) => p.startsWith(`${dir}/`)).map((p) => ({ name: p.slice(dir.length + 1), isFile: true, isDirectory: false, isSymlink: false })),
  readTextFile: async (p: string) => {
    if (!files.has(p)) throw new Error("not found");
    return files.get(p)!;
  },
  writeTextFile: async (p: string, text: string) => void files.set(p, text),
  readFile: async () => {
    throw new Error("not found");
  },
}));
vi.mock("../../ipc/plugins/dialog", () => ({ confirm: async () => true }));

const { default: AdminView } = await import("./AdminView");

beforeEach(() => {
  proxied.length = 0;
  files.clear();
  keyFile.text = "";
  vi.stubGlobal("fetch", async (url: string) => {
    if (url.includes("/rest/v1/feedback")) return new Response(JSON.stringify(feedback), { status: 200 });
    return new Response("[]", { status: 200 });
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("admin dashboard", () => {
  it("reads the service key back from the key file at start and sends it with every write", async () => {
    keyFile.text = "eyJsecret\n";
    render(<AdminView />);
    await screen.findByRole("button", { name: "🔑 Service key set" });
    fireEvent.click(screen.getByRole("tab", { name: "Zone Permissions" }));
    fireEvent.change(await screen.findByRole("combobox", { name: "Zone" }), { target: { value: "Arena.CFG" } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    await screen.findByText("Saved: all users → arena.cfg = all");
    const save = proxied.find((r) => r.method === "POST")!;
    expect(save.headers).toMatchObject({ apikey: "eyJsecret", Authorization: "Bearer eyJsecret" });
    expect(document.body.textContent).not.toContain("eyJsecret");
  });

  it("moves a feedback card dropped on another column", async () => {
    render(<AdminView />);
    fireEvent.click(screen.getByRole("tab", { name: "Feedback" }));
    const card = await screen.findByText("Chat scroll");
    const data = new Map<string, string>();
    const dataTransfer = { setData: (k: string, v: string) => data.set(k, v), getData: (k: string) => data.get(k) ?? "" };
    fireEvent.dragStart(card.closest("[draggable]")!, { dataTransfer });
    fireEvent.drop(screen.getByRole("region", { name: "In Progress" }), { dataTransfer });
    await waitFor(() => expect(within(screen.getByRole("region", { name: "In Progress" })).queryByText("Chat scroll")).not.toBeNull());
    const patch = proxied.find((r) => r.method === "PATCH")!;
    expect(patch.url).toBe("https://hosted.test/rest/v1/feedback?id=eq.5");
    expect(JSON.parse(patch.body!).status).toBe("in_progress");
  });

  it("opens the newest notes file and allows publishing only once the edits are saved", async () => {
    files.set("scripts/patch-notes-1.9.9.html", "<h1>v1.9.9</h1>\n");
    files.set("scripts/patch-notes-1.9.10.html", '<h1>v1.9.10</h1>\n<div class="date">2026-05-01</div>\n<h2>Fixes</h2>\n<ul>\n  <li>Old</li>\n</ul>\n');
    render(<AdminView />);
    fireEvent.click(screen.getByRole("tab", { name: "Patch Notes" }));
    await waitFor(() => expect((screen.getByRole("textbox", { name: "Version" }) as HTMLInputElement).value).toBe("1.9.9"));
    const publish = screen.getByRole("button", { name: "Publish Release" }) as HTMLButtonElement;

    fireEvent.click(screen.getByRole("button", { name: "+ Add section" }));
    await screen.findByText("Unsaved changes");
    expect(publish.disabled).toBe(true);
    expect(within(screen.getByTestId("patch-notes-preview")).getAllByRole("heading", { name: "New Section" })).toHaveLength(2);

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save to Disk" })));
    await screen.findByText("Saved!");
    expect(files.get("scripts/patch-notes-1.9.9.html")).toBe("<h1>v1.9.9</h1>\n<div class=\"date\"></div>\n<h2>New Section</h2>\n<ul>\n  <li></li>\n</ul>\n<h2>New Section</h2>\n<ul>\n  <li></li>\n</ul>\n");
    expect(publish.disabled).toBe(false);

    await act(async () => fireEvent.click(publish));
    await screen.findByText("Error: Build artifacts not found. Run the build first.");
  });
});
