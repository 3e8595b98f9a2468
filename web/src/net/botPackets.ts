// The client game packets a bot sends: one type byte, then little-endian fields; fixed text
// fields are UTF-8, NUL-padded, keeping at most n − 1 bytes in a field of n.

const encoder = new TextEncoder();

class PacketWriter {
  private bytes: Uint8Array;
  private view: DataView;
  at = 0;
  constructor(size: number) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
  }
  u8(v: number): this {
    this.view.setUint8(this.at, v & 0xff);
    this.at += 1;
    return this;
  }
  i16(v: number): this {
    this.view.setInt16(this.at, v, true);
    this.at += 2;
    return this;
  }
  u16(v: number): this {
    this.view.setUint16(this.at, v & 0xffff, true);
    this.at += 2;
    return this;
  }
  i32(v: number): this {
    this.view.setInt32(this.at, v, true);
    this.at += 4;
    return this;
  }
  u32(v: number): this {
    this.view.setUint32(this.at, v >>> 0, true);
    this.at += 4;
    return this;
  }
  /** A NUL-padded text field of `size` bytes. */
  text(value: string, size: number, keep = size - 1): this {
    this.bytes.set(encoder.encode(value).subarray(0, keep), this.at);
    this.at += size;
    return this;
  }
  raw(bytes: Uint8Array, size = bytes.length): this {
    this.bytes.set(bytes.subarray(0, size), this.at);
    this.at += size;
    return this;
  }
  done(): Uint8Array {
    return this.bytes;
  }
}

const BANNER_BYTES = 432;

/** A login nonce: 10001 + floor(random × 4294957294). */
export function loginNonce(random: () => number): number {
  return 10001 + Math.floor(random() * 4294957294);
}

export function buildLogin(alias: string, ticket: string, random: () => number): Uint8Array {
  return new PacketWriter(156)
    .u8(1)
    .u8(0)
    .u16(155)
    .i32(0)
    .text(alias, 32)
    .text("", 32)
    .text(ticket, 64)
    .i32(0)
    .u32(loginNonce(random))
    .u32(loginNonce(random))
    .u32(loginNonce(random))
    .u32(0)
    .done();
}

export function buildJoinArena(name: string, assetChecksum: number): Uint8Array {
  return new PacketWriter(30).u8(37).u8(0).i32(0).u32(assetChecksum).i16(1920).i16(1080).text(name, 16).done();
}

export function buildSetBanner(banner: Uint8Array): Uint8Array {
  return new PacketWriter(433).u8(2).raw(banner, Math.min(banner.length, BANNER_BYTES)).done();
}

export function buildBannerTo(playerId: number, banner: Uint8Array): Uint8Array {
  return new PacketWriter(435).u8(19).u16(playerId).raw(banner, Math.min(banner.length, BANNER_BYTES)).done();
}

export const buildShop = (itemId: number, quantity: number) => new PacketWriter(9).u8(5).i16(itemId).i16(0).i32(quantity).done();
export const buildExplosion = (x: number, y: number, z: number, itemId: number) =>
  new PacketWriter(9).u8(6).i16(x).i16(y).i16(z).u16(itemId).done();
export const buildShopSkill = (skillId: number) => new PacketWriter(5).u8(7).i32(skillId).done();
export const buildPlayerSwitch = (open: boolean, switchId: number) => new PacketWriter(4).u8(8).u8(open ? 1 : 0).i16(switchId).done();
export const buildPlayerFlag = (pickUp: boolean, flagId: number, flag2: boolean | number) =>
  new PacketWriter(5).u8(9).u8(pickUp ? 1 : 0).i16(flagId).u8(Number(flag2)).done();
export const buildPlayerJoin = (playerId: number) => new PacketWriter(3).u8(10).i16(playerId).done();

export function buildStartUpdate(name: string): Uint8Array {
  const bytes = encoder.encode(name);
  return new PacketWriter(5 + bytes.length + 1).u8(11).u32(0).raw(bytes).u8(0).done();
}

export const buildReady = () => new Uint8Array([12]);
export const buildPlayerProduce = (vehicleId: number, index: number) => new PacketWriter(5).u8(13).u16(vehicleId).u16(index).done();
export const buildPlayerPickup = (dropId: number, quantity: number) => new PacketWriter(5).u8(14).u16(dropId).u16(quantity).done();
export const buildPlayerUseItem = (itemId: number, x: number, y: number, direction: number, target = 0) =>
  new PacketWriter(17).u8(15).u32(target).i16(0).i16(0).i16(itemId).i16(x).i16(y).u8(direction).u8(0).done();
export const buildVehiclePickup = (id: number) => new PacketWriter(3).u8(16).u16(id).done();
export const buildChartRequest = (kind: number, options = "") => new PacketWriter(66).u8(17).u8(kind).text(options, 64, 64).done();
export const buildDamageEvent = (a: number, b: number, c: number, d: number) =>
  new PacketWriter(9).u8(20).i16(a).i16(b).i16(c).u16(d).done();
export const buildFrames = (n: number) => new PacketWriter(5).u8(21).i32(n).done();
export const buildPlayerDrop = (itemId: number, quantity: number, x: number, y: number) =>
  new PacketWriter(21).u8(23).i32(0).i32(0).i16(0).i16(x).i16(y).i16(0).u16(itemId).u16(quantity).done();

export function buildChat(chatType: number, message: string, recipient = "", bong = 0): Uint8Array {
  const to = encoder.encode(recipient);
  const text = encoder.encode(message);
  return new PacketWriter(3 + to.length + 1 + text.length + 1).u8(24).u8(chatType).u8(bong).raw(to).u8(0).raw(text).u8(0).done();
}

export const buildBallPickup = (ballId: number, elapsedMs: number) => new PacketWriter(7).u8(26).u8(ballId).u8(0).i32(elapsedMs).done();

export interface BallDropRecord {
  scoring: boolean;
  ballId: number;
  velocityX: number;
  velocityY: number;
  velocityZ: number;
  dropX: number;
  dropY: number;
  dropZ: number;
  playerId: number;
  ballFriction: number;
}

export function buildBallDrop(drop: BallDropRecord, elapsedMs: number): Uint8Array {
  return new PacketWriter(23)
    .u8(27)
    .u8(drop.scoring ? 1 : 0)
    .u8(drop.ballId)
    .i16(drop.velocityX)
    .i16(drop.velocityY)
    .i16(drop.velocityZ)
    .i16(drop.dropX)
    .i16(drop.dropY)
    .i16(drop.dropZ)
    .u16(drop.playerId)
    .i16(drop.ballFriction)
    .i32(elapsedMs)
    .done();
}

export interface PlayerUpdateState {
  energy: number;
  itemId: number;
  health: number;
  velocityX: number;
  velocityY: number;
  velocityZ: number;
  positionX: number;
  positionY: number;
  positionZ: number;
  yaw: number;
  direction: number;
  activeEquip?: number[];
}

export function buildPlayerUpdate(state: PlayerUpdateState, tick: number): Uint8Array {
  const equip = (state.activeEquip ?? []).slice(0, 8);
  const w = new PacketWriter(33 + 2 * equip.length)
    .u8(28)
    .i16(state.energy)
    .u16(0)
    .u16(tick % 65536)
    .u16(0)
    .i16(state.itemId)
    .i32(tick)
    .i16(state.health)
    .i16(state.velocityX)
    .i16(state.velocityY)
    .i16(state.velocityZ)
    .i16(state.positionX)
    .i16(state.positionY)
    .i16(state.positionZ)
    .u8(state.yaw)
    .u16(state.direction)
    .u8(73);
  for (const id of equip) w.u16(id);
  return w.done();
}

export function buildSpectatorUpdate(x: number, y: number, watchedPlayer: number, tick: number): Uint8Array {
  return new PacketWriter(21).u8(28).i16(0).u16(0).u16(tick % 65536).u16(0).i16(0).i32(tick).i16(x).i16(y).i16(watchedPlayer).done();
}

export function buildRequestUpdate(names: string[]): Uint8Array {
  const w = new PacketWriter(names.length === 0 ? 1 : 33 * names.length);
  w.u8(30);
  names.forEach((name, i) => {
    if (i > 0) w.u8(30);
    w.text(name, 32, 32);
  });
  return w.done();
}

export function buildEnvironment(bytes: Uint8Array): Uint8Array {
  return new PacketWriter(3 + bytes.length).u8(31).i16(bytes.length).raw(bytes).done();
}

export const buildItemExpired = (id: number) => new PacketWriter(3).u8(32).u16(id).done();
export const buildPlayerDeath = (killType: number, killer: number, vehicleId: number, x: number, y: number) =>
  new PacketWriter(16).u8(33).u8(killType).u32(killer).u16(0).u16(vehicleId).i16(x).i16(y).u16(0).done();
export const buildPlayerPortal = (portalId: number) => new PacketWriter(3).u8(34).i16(portalId).done();
export const buildAllowSpectator = (allow: boolean, value = 0) => new PacketWriter(6).u8(42).u8(allow ? 1 : 0).i32(value).done();
export const buildRequestSpectator = (playerId: number) => new PacketWriter(7).u8(43).u16(playerId).i32(0).done();
