// The game canvas: owns the live world of the playground, its renderer and the frame loop. The
// playground drives it through the operation handle given to `ref`.
import { Texture, type TextureSource } from "pixi.js";
import { useEffect, useImperativeHandle, useRef } from "react";
import { attachHdBake } from "../../render/hd/bakeRequests";
import { projectileDef } from "../../game/projectileDef";
import { rescaleFlyingShots } from "../../game/projectiles";
import { createGameRenderer, type GameRenderer } from "../../render/gameRenderer";
import { createSlotPictures, type SlotPictures } from "../../render/slotPicture";
import { buildFloor, createBasicScene, type BasicScene } from "../../play/basicScene";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { attachAdaptiveKey, attachViewOffsetKeys, cameraState } from "../../play/cameraControl";
import { CanvasMenus } from "./CanvasMenus";
import { changed, type CanvasAction } from "../../play/canvasMenus";
import { attachCanvasKeys } from "../../play/canvasKeys";
import { applyCanvasAction, storeKeyUi } from "../../play/canvasStoreActions";
import { attachCanvasMouse, attachCanvasTouch } from "../../play/canvasMouse";
import { linkCinematic, linkViewOffset } from "../../play/cameraLink";
import { attachOrbitMode } from "../../play/orbitMode";
import { linkInventory } from "../../play/inventoryLink";
import { linkCombatLog } from "../../play/combatLogLink";
import { linkCombatSummary } from "../../play/combatSummaryLink";
import { linkSpellExtensions } from "../../play/spellExtensions";
import { innateItemSwap } from "../../play/vehicleInventory";
import { zoneWorldSounds } from "../../play/worldSounds";
import { attachInteractKey, attachWheelZoom } from "../../play/canvasInput";
import { createFrameLoop, type FrameLoop } from "../../play/frameLoop";
import { createGameHandle, type GameHandle } from "../../play/gameHandle";
import { createGameWorld, setLevel, type GameWorld } from "../../play/gameWorld";
import { installMapObjects } from "../../play/mapObjectOps";
import { setReplayChat } from "../../play/replayOps";
import { combatOf, setCombatItems } from "../../play/combatSection";
import { controllerCombatNet } from "../../play/combatNet";
import { setCombatTerrains, setCombatZone } from "../../play/combatZone";
import { DEFAULT_SPAWN, warpLocalPlayer } from "../../play/localPlayer";
import { attachZoneScene, type ZoneSceneSlot } from "../../play/zoneCanvas";
import { createZoneLoopSounds, linkPrefireSound } from "../../play/zoneLoopSounds";
import type { GameCanvasProps } from "../../play/gameCanvasProps";
import { usePlaygroundStore } from "../../stores/useGameStores";

export type { GameCanvasProps };


/** The active profile's key bindings. */
const activeBindings = () => {
  const s = keyBindingStore().getState();
  return s.activeProfile === "mouse" ? s.mouseKeybindings : s.keybindings;
};

function asTexture(source: GameCanvasProps["vehicleTexture"]): Texture | null {
  if (!source) return null;
  if (source instanceof Texture) return source;
  return Texture.from(source as TextureSource);
}

export function GameCanvas(props: GameCanvasProps) {
  const host = useRef<HTMLDivElement>(null);
  const worldRef = useRef<GameWorld | null>(null);
  if (worldRef.current === null) worldRef.current = createGameWorld(() => performance.now());
  const world = worldRef.current;
  const handleRef = useRef<GameHandle | null>(null);
  if (handleRef.current === null) handleRef.current = createGameHandle(world);
  const propsRef = useRef(props);
  propsRef.current = props;
  const rendererRef = useRef<GameRenderer | null>(null);
  const sceneRef = useRef<BasicScene | null>(null);
  const loopRef = useRef<FrameLoop | null>(null);
  const readyRef = useRef(false);
  const zoneRef = useRef<ZoneSceneSlot | null>(null);

  useImperativeHandle(props.ref, () => handleRef.current!, []);

  // Configuration.
  const c = world.config;
  c.speed = Number.isFinite(props.speed) ? props.speed! : 1;
  c.playgroundMode = props.playgroundMode ?? false;
  c.spectator = props.spectator ?? false;
  c.aimMode = props.aimMode ?? "keyboard";
  c.rotateTimeMs = props.rotateTimeMs ?? 250;
  c.inputBlocked = props.inputBlocked ?? false;
  c.godMode = props.godMode ?? false;
  c.noAmmo = props.noAmmo ?? false;
  c.itemPickupDistance = props.itemPickupDistance ?? 96;
  c.netConnected = props.netConnected ?? false;
  c.warpDamageIgnoreTime = props.warpDamageIgnoreTime ?? 100;
  c.cfgWeightNormalMax = props.cfgWeightNormalMax ?? 0;
  c.cfgWeightStopMax = props.cfgWeightStopMax ?? 0;
  c.cfgCombatAwarenessTime = props.cfgCombatAwarenessTime ?? 0;
  if (props.item !== undefined && Number.isFinite(props.item)) world.itemId = props.item;

  useEffect(() => {
    const before = new Map([...world.defs].map(([id, d]) => [id, d.muzzleVelocity]));
    world.defs.clear();
    for (const item of props.allItems ?? []) {
      const def = projectileDef(item);
      world.defs.set(def.id, def);
      // An edited muzzle velocity carries over to the item's shots in flight.
      const old = before.get(def.id);
      if (old !== undefined) rescaleFlyingShots(world.projectiles, def.id, old, def.muzzleVelocity);
    }
    setCombatItems(world, props.allItems ?? []);
  }, [props.allItems, world]);

  useEffect(() => {
    if (!props.level) return;
    setLevel(world, props.level, props.vehicle);
    const spawn = props.spawn ?? (props.playgroundMode ? DEFAULT_SPAWN : { x: 240, y: 128 });
    world.player.spawnX = spawn.x;
    world.player.spawnY = spawn.y;
    warpLocalPlayer(world.player, spawn.x, spawn.y);
    if (sceneRef.current) buildFloor(sceneRef.current, world);
  }, [props.level, props.vehicle, props.spawn, props.playgroundMode, world]);

  // The zone's map objects, built over the level just set.
  useEffect(() => {
    const lio = props.zoneAssets?.lio;
    if (!props.level || !lio) return;
    const a = props.zoneAssets!;
    const sounds = zoneWorldSounds(a.folder);
    installMapObjects(world, lio, {
      onVehicleChange: innateItemSwap(),
      playSound: (ref, volume, pan) => void sounds.play(ref, volume, pan),
      ...propsRef.current.mapObjectNet,
      settings: a.settings,
      vehicles: a.vehicles?.vehicles as unknown as Record<string, unknown>[] | undefined,
      items: a.items?.items as unknown as Record<string, unknown>[] | undefined,
    });
  }, [props.level, props.zoneAssets, world]);

  // Local weapon use reports its shots; while connected the player's own death goes to the zone.
  useEffect(() => {
    const combat = combatOf(world);
    combat.fire.onShotFired = (x, y, itemId, time) => propsRef.current.onShotFired?.(x, y, itemId, time);
    combat.fire.onNetUseItem = (itemId, x, y, dir, target) => propsRef.current.onNetUseItem?.(itemId, x, y, dir, target);
    combat.fire.selectedNetPlayerId = () => usePlaygroundStore.getState().selectedNetPlayerId ?? null;
    combat.onNetExplosion = (x, y, z, itemId) => propsRef.current.onNetExplosion?.(x, y, z, itemId);
    combat.onRespawn = () => propsRef.current.onRespawn?.();
    combat.onDamage = (record) => propsRef.current.onDamage?.(record);
    combat.fire.sound = (name) => propsRef.current.mapObjectNet?.playUiSound?.(name);
    combat.net = props.netConnected ? controllerCombatNet : null;
  }, [props.netConnected, world]);
  useEffect(() => setCombatZone(world, props.zoneAssets), [props.zoneAssets, world]);
  useEffect(() => {
    combatOf(world).teamKillsAllowed = props.cfgTeamKillsAllowed ?? true;
  }, [props.cfgTeamKillsAllowed, world]);
  useEffect(() => {
    combatOf(world).fire.autoFire = props.autoFire ?? false;
  }, [props.autoFire, world]);
  useEffect(() => {
    const a = props.zoneAssets;
    return a ? linkPrefireSound(world, createZoneLoopSounds(a.folder, a.archiveFolders)) : undefined;
  }, [props.zoneAssets, world]);
  useEffect(() => setReplayChat(world, (text, channel) => propsRef.current.onGameMessage?.(channel, text)), [world]);
  useEffect(() => {
    const ms = props.respawnDelayMs;
    combatOf(world).respawnDelayMs = typeof ms === "number" && Number.isFinite(ms) && ms >= 0 ? ms : 3000;
  }, [props.respawnDelayMs, world]);
  useEffect(() => setCombatTerrains(world, props.combatTerrains?.terrains ?? [], props.combatTerrains?.hitTriggerDelay), [props.combatTerrains, world]);

  // Renderer set-up; a component that unmounts meanwhile destroys the new renderer at once.
  useEffect(() => {
    let cancelled = false;
    let slotPictures: SlotPictures | null = null;
    const el = host.current;
    if (!el) return;
    createGameRenderer(el, () => cancelled)
      .then((r) => {
        if (!r) return;
        rendererRef.current = r;
        slotPictures = createSlotPictures(r);
        propsRef.current.onSlotPictures?.(slotPictures);
        tryStart();
      })
      .catch((err) => console.error("[GameCanvas] renderer unavailable:", err));
    return () => {
      cancelled = true;
      readyRef.current = false;
      zoneRef.current?.destroy();
      zoneRef.current = null;
      if (slotPictures) {
        propsRef.current.onSlotPictures?.(null);
        slotPictures.destroy();
      }
      rendererRef.current?.destroy();
      rendererRef.current = null;
      sceneRef.current = null;
      loopRef.current?.dispose();
      loopRef.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The game-ready gate: renderer, primary assets and the vehicle's texture.
  function tryStart(): void {
    const r = rendererRef.current;
    const p = propsRef.current;
    if (readyRef.current || !r || !(p.assetsLoaded ?? true)) return;
    const texture = asTexture(p.vehicleTexture) ?? (p.zoneAssets ? Texture.EMPTY : null);
    if (!texture) return;
    readyRef.current = true;
    const scene = createBasicScene(r, texture);
    zoneRef.current = attachZoneScene(r, scene, () => propsRef.current);
    zoneRef.current.update(p.zoneAssets);
    sceneRef.current = scene;
    buildFloor(scene, world);
    world.camera.x = world.player.body.x;
    world.camera.y = world.player.body.y;
    const loop = createFrameLoop(r, world, scene, {
      zoneTransition: () => propsRef.current.zoneTransition ?? "none",
      // Store updates the step triggers run after it, in a micro-task.
      onLoadingStatus: (t) => queueMicrotask(() => propsRef.current.onLoadingStatus?.(t)),
      onReady: () => queueMicrotask(() => propsRef.current.onReady?.()),
      onGameMessage: (ch, t) => queueMicrotask(() => propsRef.current.onGameMessage?.(ch, t)),
      onPerfLine: () => {},
      startDeferredLoad: () => {},
      drawWorld: (now, dt) => zoneRef.current?.draw(world, now, dt) ?? false,
      worldFloorReady: () => zoneRef.current?.floorReady() ?? null,
      lightMs: () => zoneRef.current?.lightMs() ?? 0,
      prebakeFrame: (first) => zoneRef.current?.prebakeFrame(first),
      managedTextures: () => (r.app.renderer.texture as { managedTextures?: readonly unknown[] }).managedTextures?.length ?? 0,
    });
    loopRef.current = loop;
    r.app.ticker.add(loop.tick);
    r.app.ticker.start();
  }

  useEffect(() => {
    tryStart();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.assetsLoaded, props.vehicleTexture]);

  useEffect(() => zoneRef.current?.update(props.zoneAssets), [props.zoneAssets]);

  // Keyboard (menus, fixed keys, bound actions), mouse (selection, orders, menus) and their overlay.
  const act: CanvasAction = (action, detail) => {
    if (action === "gameMessage" && Array.isArray(detail)) propsRef.current.onGameMessage?.(String(detail[0]), String(detail[1]));
    else if (propsRef.current.onCanvasAction) propsRef.current.onCanvasAction(action, detail);
    else applyCanvasAction(action, detail);
  };
  useEffect(() => {
    cameraState(world).onChange = () => changed(world);
    return attachCanvasKeys(world, activeBindings, act, storeKeyUi());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [world]);
  useEffect(() => (host.current ? attachCanvasMouse(host.current, world, activeBindings, act) : undefined),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [world]);

  useEffect(() => (host.current ? attachWheelZoom(host.current, world) : undefined), [world]);
  useEffect(() => attachInteractKey(world), [world]);
  useEffect(() => attachViewOffsetKeys(world), [world]);
  useEffect(() => linkViewOffset(world), [world]);
  useEffect(() => linkCinematic(world), [world]);
  useEffect(() => attachOrbitMode(world), [world]);
  useEffect(() => linkInventory(world), [world]);
  useEffect(() => linkCombatLog(world), [world]);
  useEffect(() => linkCombatSummary(world), [world]);
  useEffect(() => linkSpellExtensions(world), [world]);
  useEffect(() => (host.current ? attachCanvasTouch(host.current, world) : undefined), [world]);
  useEffect(() => attachAdaptiveKey(world, activeBindings), [world]);
  // Bake requests of the HD settings bake the world's live HD sprites.
  useEffect(() => attachHdBake({ renderer: () => rendererRef.current?.app.renderer ?? null, items: () => zoneRef.current?.hdBakeItems() ?? [] }), []);

  return (
    <div ref={host} className="relative h-full w-full overflow-hidden" data-testid="game-canvas">
      <CanvasMenus world={world} act={act} />
    </div>
  );
}
