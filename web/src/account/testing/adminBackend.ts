// A stand-in for the back end's key file and admin proxy and for the hosted service's page-side
// answers, for the admin dashboard's tests. Requests from both paths land in one log.
import type { AdminAccessDeps } from "../adminAccess";

export interface ProxiedRequest {
  via: "proxy" | "page";
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | null;
  bytes?: Uint8Array;
}

type Answer = (r: ProxiedRequest) => { status: number; body?: unknown };

const text = (body: unknown) => (body === undefined ? "" : typeof body === "string" ? body : JSON.stringify(body));

export function fakeAdminBackend(answer: Answer = () => ({ status: 200, body: [] })) {
  const requests: ProxiedRequest[] = [];
  const saved: string[] = [];
  const state = { keyFile: "", failSave: false };
  const storage = new Map<string, string>();
  const deps: AdminAccessDeps = {
    invoke: (async (cmd: string, args: Record<string, unknown> = {}) => {
      if (cmd === "admin_key_load") return state.keyFile;
      if (cmd === "admin_key_save") {
        if (state.failSave) throw new Error("Failed to write key file");
        saved.push(String(args.key));
        state.keyFile = String(args.key);
        return null;
      }
      if (cmd === "admin_supabase_fetch") {
        const r = { via: "proxy", ...(args as object) } as ProxiedRequest;
        requests.push(r);
        const a = answer(r);
        return { status: a.status, body: text(a.body) };
      }
      throw new Error(`unexpected ${cmd}`);
    }) as AdminAccessDeps["invoke"],
    hosted: {
      config: async () => ({ url: "https://hosted.test/", publishableKey: "pk" }),
      fetch: async (url, init) => {
        const body = init?.body;
        const r: ProxiedRequest = {
          via: "page",
          url,
          method: init?.method ?? "GET",
          headers: (init?.headers ?? {}) as Record<string, string>,
          body: typeof body === "string" ? body : null,
          ...(body instanceof Uint8Array ? { bytes: body } : {}),
        };
        requests.push(r);
        const a = answer(r);
        return new Response(a.status === 204 ? null : text(a.body), { status: a.status });
      },
      now: () => 1000,
    },
    storage: {
      getItem: (k) => storage.get(k) ?? null,
      removeItem: (k) => void storage.delete(k),
    },
  };
  return { deps, requests, saved, state, storage };
}
