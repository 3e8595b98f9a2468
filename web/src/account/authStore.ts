// The logged-in account, its ticket (memory only), the account service URL and the alias with
// its per-account history. Passwords and digests are never logged.
import { createStore, type StoreApi } from "zustand/vanilla";
import { errorText } from "../lib/errorText";
import { readStored, writeStored } from "../stores/persisted";

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface AccountLoginResponse {
  username: string;
  ticket_id: string;
}

export interface AliasHistoryEntry {
  alias: string;
  account: string;
  lastUsed: number;
}

export const ALIAS_HISTORY_MAX = 20;
const LAST_ALIAS_KEY = "mvk2-last-alias";
const PLAYGROUND_ALIAS_KEY = "playground-alias";
const ALIAS_HISTORY_KEY = "mvk2-alias-history";

/** Logs in through the back end; a rejection carries the back end's text unchanged. */
export function accountLogin(
  invoke: Invoke,
  accountUrl: string,
  username: string,
  password: string,
  isHashed: boolean,
): Promise<AccountLoginResponse> {
  return invoke<AccountLoginResponse>("net_account_login", { accountUrl, username, password, isHashed });
}

export interface AuthDeps {
  invoke: Invoke;
  now: () => number;
  installPath: () => string;
  checkAdmin: (account: string) => void;
  clearAdmin: () => void;
}

export interface AuthState {
  loggedInAccount: string | null;
  authTicket: string | null;
  accountUrl: string | null;
  loading: boolean;
  error: string | null;
  alias: string;
  aliasHistory: AliasHistoryEntry[];
  init(): Promise<void>;
  login(username: string, password: string): Promise<void>;
  /** Takes over an account and ticket obtained elsewhere (the launcher's login box). */
  setSession(account: string, ticket: string): void;
  logout(): void;
  setAlias(alias: string): void;
}

function readText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeText(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage refused: the in-memory value still changes
  }
}

function readHistory(): AliasHistoryEntry[] {
  const stored = readStored(ALIAS_HISTORY_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (e): e is AliasHistoryEntry =>
      e !== null && typeof e === "object" && typeof e.alias === "string" && typeof e.account === "string" && typeof e.lastUsed === "number",
  );
}

export function createAuthStore(deps: AuthDeps): StoreApi<AuthState> {
  let initStarted = false;
  return createStore<AuthState>((set, get) => ({
    loggedInAccount: null,
    authTicket: null,
    accountUrl: null,
    loading: false,
    error: null,
    alias: readText(LAST_ALIAS_KEY) ?? readText(PLAYGROUND_ALIAS_KEY) ?? "",
    aliasHistory: readHistory(),

    async init() {
      if (initStarted) return;
      initStarted = true;
      set({ loading: true, error: null });
      try {
        const installPath = deps.installPath();
        const url = await deps.invoke<string | null>("net_detect_account_url", { morvaskPath: installPath || null });
        if (url) set({ accountUrl: url });
        const saved = await deps.invoke<[string, string] | null>("net_read_saved_credentials");
        const account = saved?.[0] ?? "";
        if (account) deps.checkAdmin(account);
        const last = readText(LAST_ALIAS_KEY);
        if (last) set({ alias: last });
      } catch (err) {
        console.warn("[Auth] init failed:", errorText(err));
      }
      set({ loading: false });
    },

    async login(username, password) {
      const accountUrl = get().accountUrl;
      if (!accountUrl) {
        set({ error: "No account server URL" });
        return;
      }
      set({ loading: true });
      const name = username.trim();
      try {
        const reply = await accountLogin(deps.invoke, accountUrl, name, password, false);
        set({ loggedInAccount: reply.username, authTicket: reply.ticket_id, loading: false, error: null });
        deps.checkAdmin(reply.username);
        deps.invoke("net_save_credentials", { username: name, password, isHashed: false }).catch(() => undefined);
      } catch (err) {
        set({ loading: false, error: errorText(err) || "Login failed" });
      }
    },

    setSession(account, ticket) {
      set({ loggedInAccount: account, authTicket: ticket, error: null });
    },

    logout() {
      set({ loggedInAccount: null, authTicket: null, error: null });
      deps.clearAdmin();
      initStarted = false;
    },

    setAlias(alias) {
      writeText(LAST_ALIAS_KEY, alias);
      writeText(PLAYGROUND_ALIAS_KEY, alias);
      const account = get().loggedInAccount;
      if (account) {
        const rest = get().aliasHistory.filter((e) => !(e.alias === alias && e.account === account));
        const aliasHistory = [{ alias, account, lastUsed: deps.now() }, ...rest].slice(0, ALIAS_HISTORY_MAX);
        writeStored(ALIAS_HISTORY_KEY, aliasHistory);
        set({ alias, aliasHistory });
      } else {
        set({ alias });
      }
    },
  }));
}
