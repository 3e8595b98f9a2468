import { beforeEach, describe, expect, it, vi } from "vitest";
import { createAuthStore, type AuthDeps } from "./authStore";

function setup(answers: Record<string, (args: Record<string, unknown> | undefined) => unknown>) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  let now = 1000;
  const deps: AuthDeps = {
    invoke: (async (cmd: string, args?: Record<string, unknown>) => {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      if (!answer) throw new Error(`unexpected ${cmd}`);
      return answer(args);
    }) as AuthDeps["invoke"],
    now: () => (now += 10),
    installPath: () => "/games/morvask",
    checkAdmin: vi.fn(),
    clearAdmin: vi.fn(),
  };
  return { store: createAuthStore(deps), calls, deps };
}

beforeEach(() => localStorage.clear());

describe("auth store", () => {
  it("init fills the URL and starts the admin check for the saved account, once", async () => {
    const { store, calls, deps } = setup({
      net_detect_account_url: () => "http://127.0.0.1:1010",
      net_read_saved_credentials: () => ["Pilot", "0123456789abcdef0123456789abcdef"],
    });
    await store.getState().init();
    await store.getState().init();
    expect(store.getState().accountUrl).toBe("http://127.0.0.1:1010");
    expect(store.getState().loggedInAccount).toBeNull();
    expect(deps.checkAdmin).toHaveBeenCalledWith("Pilot");
    expect(calls.filter(([c]) => c === "net_detect_account_url")).toEqual([
      ["net_detect_account_url", { morvaskPath: "/games/morvask" }],
    ]);
  });

  it("login saves the typed password for hashing by the back end; a failure keeps the back end's text", async () => {
    let refuse = false;
    const { store, calls } = setup({
      net_detect_account_url: () => "http://127.0.0.1:1010",
      net_read_saved_credentials: () => ["", ""],
      net_account_login: () => {
        if (refuse) throw "Invalid username or password";
        return { username: "Pilot", ticket_id: "T-1" };
      },
      net_save_credentials: () => null,
    });
    await store.getState().init();
    await store.getState().login("  Pilot ", "pw");
    expect(store.getState()).toMatchObject({ loggedInAccount: "Pilot", authTicket: "T-1", error: null, loading: false });
    expect(calls).toContainEqual(["net_account_login", { accountUrl: "http://127.0.0.1:1010", username: "Pilot", password: "pw", isHashed: false }]);
    expect(calls).toContainEqual(["net_save_credentials", { username: "Pilot", password: "pw", isHashed: false }]);

    refuse = true;
    const saves = calls.filter(([c]) => c === "net_save_credentials").length;
    await store.getState().login("Pilot", "bad");
    expect(store.getState().error).toBe("Invalid username or password");
    expect(calls.filter(([c]) => c === "net_save_credentials").length).toBe(saves);
  });

  it("login without an account URL stops with its text", async () => {
    const { store, calls } = setup({});
    await store.getState().login("a", "b");
    expect(store.getState().error).toBe("No account server URL");
    expect(calls).toEqual([]);
  });

  it("alias history: the same alias twice keeps one entry, moved to the front; at most 20", async () => {
    const { store } = setup({});
    store.getState().setAlias("NoAccount");
    expect(store.getState().aliasHistory).toEqual([]);
    store.getState().setSession("Pilot", "T");
    store.getState().setAlias("Red");
    store.getState().setAlias("Blue");
    store.getState().setAlias("Red");
    store.getState().setAlias("Red");
    expect(store.getState().aliasHistory.map((e) => e.alias)).toEqual(["Red", "Blue"]);
    for (let i = 0; i < 25; i++) store.getState().setAlias(`A${i}`);
    expect(store.getState().aliasHistory).toHaveLength(20);
    expect(store.getState().aliasHistory[0].alias).toBe("A24");
    expect(JSON.parse(localStorage.getItem("mvk2-alias-history")!)).toEqual(store.getState().aliasHistory);
    expect(localStorage.getItem("mvk2-last-alias")).toBe("A24");
    expect(localStorage.getItem("playground-alias")).toBe("A24");
  });

  it("starts from the stored alias and reads a bad history as empty", () => {
    localStorage.setItem("playground-alias", "Older");
    localStorage.setItem("mvk2-alias-history", "{not json");
    const { store } = setup({});
    expect(store.getState().alias).toBe("Older");
    expect(store.getState().aliasHistory).toEqual([]);
  });
});
