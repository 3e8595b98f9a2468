// The zone launcher: local and online zones with pings and populations, the account box,
// the alias, the arena and Enter. Shown by the playground while no zone is loaded.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { md5Hex } from "../../account/md5";
import { checkAlphaAccess } from "../../account/hosted";
import { accountLogin, type Invoke } from "../../account/authStore";
import { clientTracking, getZonePermission, hostedClient, useAdminStore, useAuthStore } from "../../account/services";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { netController } from "../../net/netController";
import { appStore } from "../../stores/appStore";
import type { ServerConfig } from "../../stores/localServerStore";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { readStored } from "../../stores/persisted";
import { gameInstallPath, pushInstallPath } from "../../stores/gameInstallPath";
import { getGameAudio } from "../../services/gameAudio";
import { readNamedArenas } from "../../services/zoneSettings";
import { GameFilesDialog, gameFilesDialogSkipped } from "./GameFilesDialog";
import { downloadSummary, enterButtonText, zoneCfgPath, ZoneJoiner, type DownloadProgress } from "./zoneJoin";
import { rangeLevelPath } from "../../itemStore/trainingRange";
import {
  applyPings,
  applyPopulations,
  directoryEntries,
  localEntry,
  pingColour,
  pingText,
  playersText,
  probeTargets,
  recentEntries,
  sameLocal,
  shownZones,
  zoneListEntries,
  type DirectoryZone,
  type LauncherZone,
  type PingRow,
  type PopulationRow,
  type ZoneListEntry,
} from "./zoneList";

const REFRESH_MS = 15000;
const AUTO_JOIN_WAIT_MS = 8000;

function removeKey(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // ignored
  }
}

const CARD_HEIGHT = { sm: 88, md: 122, lg: 162 } as const;

function readKey(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

const installPath = () => gameInstallPath();

function writeSetting(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // the default mode applies
  }
}

/** Hands a zone .cfg to the playground's offline loading; without a mode the pending one stays. */
function enterOffline(cfg: string, mode?: string): void {
  if (!cfg) return;
  if (mode) writeSetting("pendingZoneMode", mode);
  appStore.setState({ pendingZoneCfg: cfg });
}

const NO_RECENT: readonly string[] = [];

/** `recentZones`: the playground's recently entered .cfg files, newest first, listed as offline entries. */
// Administrators only: loaded when the "Admin" button first opens it.
const ThumbnailManager = lazy(() => import("../admin/ThumbnailManager").then((m) => ({ default: m.ThumbnailManager })));

export default function LauncherView({ recentZones = NO_RECENT }: { recentZones?: readonly string[] } = {}) {
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const serverStatus = useLocalServerStore((s) => s.serverStatus);
  const authTicket = useAuthStore((s) => s.authTicket);
  const authAccount = useAuthStore((s) => s.loggedInAccount);
  const alias = useAuthStore((s) => s.alias);
  const isAdmin = useAdminStore((s) => s.isAdmin);

  const [local, setLocal] = useState<LauncherZone[]>([]);
  const [online, setOnline] = useState<LauncherZone[]>([]);
  // Why the online list is empty when neither the directory nor the zone list file answered.
  const [directoryError, setDirectoryError] = useState("");
  const onlineRef = useRef<LauncherZone[]>([]);
  const [showOnline, setShowOnline] = useState(true);
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState(-1);
  const [typedArena, setTypedArena] = useState("");

  const [accountUrl, setAccountUrl] = useState("");
  const [accountName, setAccountName] = useState("");
  const [password, setPassword] = useState("");
  const digest = useRef("");
  const [hasDigest, setHasDigest] = useState(false);
  const [ticket, setTicket] = useState("");
  const [account, setAccount] = useState("");
  const [loginBusy, setLoginBusy] = useState(false);
  const [loginError, setLoginError] = useState("");
  const ticketRef = useRef("");
  ticketRef.current = ticket || authTicket || "";

  const [now, setNow] = useState(() => Date.now());
  const [viewMode, setViewMode] = useState<"list" | "gallery">(() => (readKey("zoneLauncher-viewMode") === "gallery" ? "gallery" : "list"));
  const [gallerySize, setGallerySize] = useState<"sm" | "md" | "lg">(() => {
    const stored = readKey("zoneLauncher-gallerySize");
    return stored === "sm" || stored === "lg" ? stored : "md";
  });
  const [showGameFiles, setShowGameFiles] = useState(false);
  const [showThumbnails, setShowThumbnails] = useState(false);
  const [loadStage] = useState(() => {
    const stage = readKey("mvk_load_stage");
    if (stage !== null) removeKey("mvk_load_stage");
    const reloaded = (performance.getEntriesByType?.("navigation")[0] as PerformanceNavigationTiming | undefined)?.type === "reload";
    return stage && reloaded ? stage : "";
  });
  const [stageDismissed, setStageDismissed] = useState(false);
  useEffect(() => {
    if (gameFilesDialogSkipped()) return;
    void installPath().then((path) => {
      if (!path) setShowGameFiles(true);
    });
  }, []);

  // one joiner per mounting; its state drives the status line and the Enter button
  const login = useCallback(
    async (name: string, typed: string): Promise<boolean> => {
      const url = accountUrl;
      const useDigest = !typed && digest.current !== "";
      const value = typed || digest.current;
      console.log(`[ZoneLauncher] Account login: url=${url} user=${name} isHashed=${useDigest}`);
      try {
        const reply = await accountLogin(invoke as Invoke, url, name, value, useDigest);
        setTicket(reply.ticket_id);
        setAccount(reply.username);
        useAuthStore.getState().setSession(reply.username, reply.ticket_id);
        void useAdminStore.getState().checkAdmin(reply.username);
        digest.current = useDigest ? value : md5Hex(value);
        setHasDigest(true);
        invoke("net_save_credentials", { username: name, password: value, isHashed: useDigest }).catch((err) =>
          console.warn("[ZoneLauncher] Failed to save credentials:", errorText(err)),
        );
        console.log("[ZoneLauncher] Login success:", reply.username);
        setLoginError("");
        return true;
      } catch (err) {
        setLoginError(errorText(err));
        setTicket("");
        setAccount("");
        console.warn("[ZoneLauncher] Account login failed:", errorText(err));
        return false;
      }
    },
    [accountUrl],
  );
  const loginRef = useRef(login);
  loginRef.current = login;
  const credentialsRef = useRef({ accountUrl, accountName, password });
  credentialsRef.current = { accountUrl, accountName, password };

  const joiner = useMemo(
    () =>
      new ZoneJoiner({
        controller: netController,
        monotonic: () => performance.now(),
        wallClock: () => Date.now(),
        sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
        checkAlpha: (name) => checkAlphaAccess(hostedClient, name),
        permission: (acc, cfg) => getZonePermission(acc, cfg),
        ticket: () => ticketRef.current,
        autoLogin: async () => {
          const c = credentialsRef.current;
          if (!c.accountUrl || !c.accountName.trim() || (!c.password && !digest.current)) return null;
          return loginRef.current(c.accountName.trim(), c.password);
        },
        setMorvaskPath: async () => {
          const path = await installPath();
          if (!path) return;
          getGameAudio().setMorvaskPath(path);
          await pushInstallPath(path);
        },
        startSession: (account, alias) => clientTracking.startSession(account, alias),
        // The playground view takes the entry (and the mode under "pendingZoneMode").
        onEnterZone: (cfg, mode) => enterOffline(cfg, mode),
      }),
    [],
  );
  const joinView = useSyncExternalStore(
    useCallback((cb) => joiner.subscribe(cb), [joiner]),
    () => joiner.view,
  );
  useEffect(() => () => joiner.dispose(), [joiner]);
  useEffect(() => netController.on((e) => joiner.handleEvent(e)), [joiner]);

  // account box
  useEffect(() => {
    void useAuthStore.getState().init();
    void (async () => {
      const path = await installPath();
      const url = await invoke<string>("net_detect_account_url", { morvaskPath: path || null }).catch(() => "");
      setAccountUrl(url || "");
      const saved = await invoke<[string, string]>("net_read_saved_credentials").catch(() => ["", ""] as [string, string]);
      if (saved[0]) {
        setAccountName(saved[0]);
        void useAdminStore.getState().checkAdmin(saved[0]);
      }
      if (saved[1]) {
        digest.current = saved[1];
        setHasDigest(true);
      }
    })();
  }, []);
  useEffect(() => {
    if (authTicket && authAccount) {
      setTicket(authTicket);
      setAccount(authAccount);
    }
  }, [authTicket, authAccount]);

  // local zone scan
  const scanLocal = useCallback(
    async (silent: boolean) => {
      if (!serverPath) {
        setLocal([]);
        return;
      }
      try {
        const config = await invoke<ServerConfig>("read_server_config", { serverPath });
        let probe: { players: number; ping: number } | null = null;
        if (serverStatus === "running") {
          const host = config.bind_ip === "0.0.0.0" || !config.bind_ip ? "127.0.0.1" : config.bind_ip;
          const rows = await invoke<PopulationRow[]>("net_probe_zone_population", { zones: [[host, Number(config.bind_port)]] });
          if (rows[0]) probe = { players: rows[0][2], ping: rows[0][3] };
        }
        const entry = localEntry(serverPath, config, serverStatus === "running", probe);
        setLocal((prev) => (sameLocal(prev, [entry]) ? prev : [entry]));
      } catch (err) {
        console.warn("[ZoneLauncher] scan failed:", errorText(err));
        if (!silent) setLocal([]);
      }
    },
    [serverPath, serverStatus],
  );

  const refreshOnline = useCallback(async (withPing: boolean) => {
    let zones: DirectoryZone[];
    try {
      const url =
        (await invoke<string | null>("net_detect_directory_url").catch(() => null)) || (await invoke<string>("default_directory_url"));
      zones = await invoke<DirectoryZone[]>("net_fetch_directory", { directoryUrl: url });
    } catch (err) {
      console.warn("[ZoneLauncher] Directory fetch failed:", errorText(err));
      setDirectoryError("Zone directory unreachable: " + errorText(err));
      try {
        const path = await invoke<string | null>("net_detect_zone_list");
        if (!path) return;
        const rows = await invoke<ZoneListEntry[]>("net_parse_zone_list", { filePath: path });
        onlineRef.current = zoneListEntries(rows);
        setOnline(onlineRef.current);
        setDirectoryError("");
      } catch (fallbackErr) {
        console.warn("[ZoneLauncher] Fallback .lst also failed:", errorText(fallbackErr));
      }
      return;
    }
    setDirectoryError("");
    const list = directoryEntries(zones, onlineRef.current);
    onlineRef.current = list;
    setOnline(list);
    const targets = probeTargets(list);
    const apply = (f: (l: LauncherZone[]) => LauncherZone[]) => {
      onlineRef.current = f(onlineRef.current);
      setOnline(onlineRef.current);
    };
    await Promise.all([
      withPing
        ? invoke<PingRow[]>("net_ping_zones", { zones: targets })
            .then((rows) => apply((l) => applyPings(l, rows)))
            .catch((err) => console.warn("[ZoneLauncher] ping failed:", errorText(err)))
        : Promise.resolve(),
      invoke<PopulationRow[]>("net_probe_zone_population", { zones: targets })
        .then((rows) => apply((l) => applyPopulations(l, rows)))
        .catch((err) => console.warn("[ZoneLauncher] population probe failed:", errorText(err))),
    ]);
  }, []);

  useEffect(() => {
    void scanLocal(false);
  }, [scanLocal]);
  useEffect(() => {
    void refreshOnline(true);
  }, [refreshOnline]);
  useEffect(() => {
    const again = () => {
      void scanLocal(true);
      void refreshOnline(false);
    };
    const timer = setInterval(again, REFRESH_MS);
    window.addEventListener("focus", again);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", again);
    };
  }, [scanLocal, refreshOnline]);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 250);
    return () => clearInterval(timer);
  }, []);

  const offline = useMemo(() => recentEntries(recentZones, local), [recentZones, local]);
  const shown = useMemo(() => shownZones(local, online, showOnline, viewMode, search, offline), [local, online, showOnline, viewMode, search, offline]);
  useEffect(() => {
    if (shown.length === 0) {
      if (selected !== -1) setSelected(-1);
      return;
    }
    if (selected === -1) {
      const last = readKey("zpk_last_zone");
      const byName = last ? shown.findIndex((z) => z.name === last) : -1;
      setSelected(byName >= 0 ? byName : 0);
    } else if (selected >= shown.length) {
      setSelected(0);
    }
  }, [shown, selected]);
  const zone = selected >= 0 ? shown[selected] : undefined;
  useEffect(() => {
    if (zone) {
      try {
        localStorage.setItem("zpk_last_zone", zone.name);
      } catch {
        // ignored
      }
    }
  }, [zone]);

  // named arenas of the selected zone's .cfg and the typed arena remembered for it
  const [namedArenas, setNamedArenas] = useState<string[]>([]);
  const zoneName = zone?.name ?? "";
  const cfgPath = zone ? zoneCfgPath(zone) : "";
  useEffect(() => {
    const stored = readStored("zpk_arena_by_zone");
    const byZone = stored && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
    const remembered = byZone[zoneName];
    setTypedArena(typeof remembered === "string" ? remembered : "");
  }, [zoneName]);
  useEffect(() => {
    let live = true;
    setNamedArenas([]);
    if (cfgPath) {
      readNamedArenas(cfgPath)
        .then((arenas) => live && setNamedArenas(arenas.map((a) => a.name)))
        .catch(() => undefined);
    }
    return () => {
      live = false;
    };
  }, [cfgPath]);

  const enter = useCallback(
    (target: LauncherZone | undefined) => {
      if (!target || joiner.view.connectingAddr) return;
      if (!target.address) {
        enterOffline(target.cfgFile, "all");
        return;
      }
      const sameZone = target === zone;
      void joiner.join({
        zone: target,
        alias,
        account: accountName.trim(),
        typedArena: sameZone ? typedArena : "",
        namedArenas: sameZone ? namedArenas : [],
      });
    },
    [joiner, alias, accountName, typedArena, namedArenas, zone],
  );

  // auto-join of the local server's zone, asked by the local-server view
  const [autoPhase, setAutoPhase] = useState<"idle" | "waiting" | "connecting" | "failed">(() =>
    useLocalServerStore.getState().autoJoinAddr ? "waiting" : "idle",
  );
  useEffect(() => {
    if (autoPhase !== "waiting") return;
    const timer = setTimeout(() => setAutoPhase((p) => (p === "waiting" ? "failed" : p)), AUTO_JOIN_WAIT_MS);
    return () => clearTimeout(timer);
  }, [autoPhase]);
  useEffect(() => {
    if (autoPhase !== "waiting") return;
    const addr = useLocalServerStore.getState().autoJoinAddr;
    const target = local.find((z) => z.running && z.address === addr);
    if (!target) return;
    useLocalServerStore.getState().setAutoJoinAddr(null);
    setAutoPhase("connecting");
    enter(target);
  }, [autoPhase, local, enter]);
  useEffect(
    () =>
      netController.on((e) => {
        if (e.type === "Disconnected") setAutoPhase((p) => (p === "connecting" ? "failed" : p));
        else if (e.type === "ArenaEntered") setAutoPhase((p) => (p === "connecting" ? "idle" : p));
      }),
    [],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable)) return;
      if (e.key === "ArrowDown") setSelected((i) => Math.min(i + 1, shown.length - 1));
      else if (e.key === "ArrowUp") setSelected((i) => Math.max(i - 1, 0));
      else if (e.key === "Enter") enter(zone);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [shown, zone, enter]);

  const submitLogin = async () => {
    if (!accountUrl) return setLoginError("No account server URL configured");
    const name = accountName.trim();
    if (!name) return setLoginError("Username required");
    if (!password && !digest.current) return setLoginError("Password required");
    setLoginBusy(true);
    await login(name, password);
    setLoginBusy(false);
  };
  const logout = () => {
    setTicket("");
    setAccount("");
    setPassword("");
    useAdminStore.getState().clearAdmin();
    useAuthStore.getState().logout();
  };

  const buttonText = enterButtonText(joinView, now);
  const enterDisabled = !zone || buttonText !== "Enter Zone";

  if (autoPhase === "waiting") {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 text-gray-100" data-testid="zone-launcher">
        <div className="h-8 w-8 animate-spin rounded-full border-2 border-cyan-300 border-t-transparent" />
        <p>{joinView.status || "Connecting to local server…"}</p>
        <button type="button" className="btn-neon" onClick={() => setAutoPhase("idle")}>
          Show zone list instead
        </button>
      </div>
    );
  }

  return (
    <div className="flex h-full flex-col text-gray-100" data-testid="zone-launcher">
      <header className="flex items-center gap-3 px-4 pt-3">
        <button type="button" className="btn-neon px-3 py-1 text-sm" onClick={() => appStore.getState().setActiveView("home")}>
          ← Home
        </button>
        <h1 className="text-glow text-lg font-bold text-cyan-300">Zone Launcher</h1>
      </header>
      <div className="flex min-h-0 flex-1 gap-4 p-4">
        {showGameFiles ? (
          <GameFilesDialog
            onInstallFolder={(folder) => {
              appStore.getState().setSetting("morvaskInstallPath", folder);
              setShowGameFiles(false);
              void invoke<string>("net_detect_account_url", { morvaskPath: folder })
                .then((url) => setAccountUrl(url || ""))
                .catch(() => undefined);
            }}
            onAssetPack={() => setShowGameFiles(false)}
            onClose={() => setShowGameFiles(false)}
          />
        ) : null}
        {showThumbnails && isAdmin ? (
          <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/70" onClick={() => setShowThumbnails(false)}>
            <div role="dialog" aria-label="Admin: Zone Thumbnails" className="max-h-[85%] w-[860px] overflow-auto rounded border border-fuchsia-700 bg-gray-950 p-4" onClick={(e) => e.stopPropagation()}>
              <button type="button" aria-label="Close" className="float-right" onClick={() => setShowThumbnails(false)}>
                ✕
              </button>
              <Suspense fallback={<div>Loading...</div>}>
                <ThumbnailManager />
              </Suspense>
            </div>
          </div>
        ) : null}
        {loadStage && !stageDismissed ? (
          <div className="fixed left-1/2 top-4 z-40 flex -translate-x-1/2 items-center gap-3 rounded bg-amber-900/90 px-4 py-2 text-sm">
            <span>Last load stopped at:</span>
            <span className="font-mono">{loadStage}</span>
            <button type="button" className="btn-neon" onClick={() => setStageDismissed(true)}>
              Dismiss
            </button>
          </div>
        ) : null}
        <section className="card-neon flex min-w-0 flex-1 flex-col gap-2 p-3">
          <div className="flex items-center gap-2">
            <input
              className="input-neon flex-1"
              placeholder="Search zones..."
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setSelected(0);
              }}
            />
            <button
              type="button"
              className="btn-neon"
              onClick={() => {
                const next = viewMode === "list" ? "gallery" : "list";
                setViewMode(next);
                writeSetting("zoneLauncher-viewMode", next);
                setSelected(0);
              }}
            >
              {viewMode === "list" ? "Gallery" : "List"}
            </button>
            {viewMode === "gallery" ? (
              <select
                className="input-neon"
                aria-label="Card size"
                value={gallerySize}
                onChange={(e) => {
                  const size = e.target.value as "sm" | "md" | "lg";
                  setGallerySize(size);
                  writeSetting("zoneLauncher-gallerySize", size);
                }}
              >
                <option value="sm">S</option>
                <option value="md">M</option>
                <option value="lg">L</option>
              </select>
            ) : null}
            <label className="flex items-center gap-1 text-sm">
              <input type="checkbox" checked={showOnline} onChange={(e) => setShowOnline(e.target.checked)} /> Online
            </label>
            <button
              type="button"
              className="btn-neon"
              onClick={() => {
                void scanLocal(false);
                void refreshOnline(true);
              }}
            >
              Refresh
            </button>
          </div>
          <ul className="flex-1 overflow-auto" role="listbox" aria-label="Zones">
            {shown.length === 0 && directoryError && showOnline ? (
              <li role="alert" className="px-2 py-1 text-sm text-red-400" data-testid="zone-list-error">
                {directoryError}
              </li>
            ) : null}
            {shown.map((z, i) => (
              <li
                key={`${z.address}|${z.cfgFile}|${z.name}`}
                role="option"
                aria-selected={i === selected}
                data-testid="zone-row"
                className={`flex cursor-pointer items-center gap-3 px-2 py-1 ${viewMode === "gallery" ? "card-neon m-1" : ""} ${i === selected ? "bg-cyan-900/50" : ""}`}
                style={viewMode === "gallery" ? { height: CARD_HEIGHT[gallerySize] } : undefined}
                onClick={() => setSelected(i)}
                onDoubleClick={() => enter(z)}
              >
                <span className="flex-1 truncate" data-testid="zone-name">
                  {z.name}
                </span>
                {z.address && z.cfgFile ? <span className="text-xs text-cyan-300">SRV</span> : null}
                {!z.address ? <span className="text-xs text-cyan-300">LOCAL</span> : null}
                <span className="w-12 text-right text-sm" data-testid="zone-players">
                  {playersText(z)}
                </span>
                <span className="w-16 text-right text-sm" style={{ color: pingColour(z.ping) }} data-testid="zone-ping">
                  {pingText(z.ping)}
                </span>
              </li>
            ))}
          </ul>
          <p className="text-sm">{zone ? zone.description && zone.description !== "Local zone config" ? zone.description : "No briefing available for this zone." : ""}</p>
        </section>
        <aside className="flex w-72 flex-col gap-3">
          <div className="card-neon flex flex-col gap-2 p-3">
            {account && ticket ? (
              <>
                <span data-testid="logged-in-account">{account}</span>
                {isAdmin ? (
                  <button type="button" className="btn-neon-magenta" onClick={() => setShowThumbnails(true)}>
                    Admin
                  </button>
                ) : null}
                <button type="button" className="btn-neon" onClick={logout}>
                  Logout
                </button>
              </>
            ) : (
              <>
                <input
                  className="input-neon"
                  placeholder="Account"
                  maxLength={32}
                  value={accountName}
                  onChange={(e) => setAccountName(e.target.value)}
                />
                <input
                  className="input-neon"
                  type="password"
                  placeholder={hasDigest ? "••••••••" : "Password"}
                  maxLength={64}
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
                <button type="button" className="btn-neon" disabled={loginBusy} onClick={() => void submitLogin()}>
                  {loginBusy ? "..." : "Login"}
                </button>
                {loginError ? <span className="text-sm text-red-400">{loginError}</span> : null}
              </>
            )}
          </div>
          <div className="card-neon flex flex-col gap-2 p-3">
            <input
              className="input-neon"
              placeholder="Alias..."
              maxLength={20}
              value={alias}
              onChange={(e) => useAuthStore.getState().setAlias(e.target.value)}
            />
            <label className="text-sm">Arena: {typedArena || namedArenas[0] || "Arena 1"}</label>
            {namedArenas.length > 0 ? (
              <select className="input-neon" value={typedArena || namedArenas[0]} onChange={(e) => setTypedArena(e.target.value)} aria-label="Arena">
                {namedArenas.map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            ) : (
              <input
                className="input-neon"
                placeholder="Arena 1"
                value={typedArena}
                onChange={(e) => setTypedArena(e.target.value)}
                aria-label="Arena"
              />
            )}
            <button type="button" className="btn-neon" disabled={enterDisabled} onClick={() => enter(zone)}>
              {buttonText}
            </button>
            {zone && zone.address && zoneCfgPath(zone) ? (
              <button
                type="button"
                className="btn-neon"
                title="Load zone offline (no server connection)"
                onClick={() => enterOffline(zoneCfgPath(zone))}
              >
                Play Offline
              </button>
            ) : null}
            {zone && zoneCfgPath(zone) ? (
              <button type="button" className="btn-neon-magenta" title="An empty arena of this zone's floor with a target bot and a damage meter" onClick={() => enterOffline(rangeLevelPath(zoneCfgPath(zone)), "all")}>
                ⌖ Training Range
              </button>
            ) : null}
            <p className="text-sm" data-testid="launcher-status">
              {joinView.status}
            </p>
            {joinView.download ? <DownloadOverlay progress={joinView.download} now={performance.now()} onCancel={() => {
              void netController.disconnect();
              joiner.cancelDownload();
            }} /> : null}
          </div>
        </aside>
      </div>
    </div>
  );
}

function DownloadOverlay({ progress, now, onCancel }: { progress: DownloadProgress; now: number; onCancel: () => void }) {
  const d = downloadSummary(progress, now);
  return (
    <div className="flex flex-col gap-1 font-mono text-xs" data-testid="download-overlay">
      <p>Downloading: {progress.currentFile}</p>
      <p>
        FILE Size: {d.fileSizeKb} KB Complete: {d.fileDoneKb} KB
      </p>
      <p aria-hidden>{"█".repeat(d.fileSegments) + "░".repeat(20 - d.fileSegments)}</p>
      <p>
        BATCH Size: {d.batchSizeKb} KB Complete: {d.batchDoneKb} KB ({d.speedKbs} KB/s)
      </p>
      <p>
        Time-Left: {d.minutesLeft} m {d.secondsLeft} s
      </p>
      <ul className="max-h-32 overflow-auto">
        {d.files.map((f) => (
          <li key={f.name}>
            {f.mark} {f.name}
          </li>
        ))}
      </ul>
      <button type="button" className="btn-neon" onClick={onCancel}>
        Cancel Download
      </button>
    </div>
  );
}
