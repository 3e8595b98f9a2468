import { describe, expect, it, vi } from "vitest";
import { NotificationTones } from "./notificationTones";

function fakeContext(state: AudioContextState = "running") {
  const param = () => ({ setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn(), linearRampToValueAtTime: vi.fn() });
  const oscillators: { type: string; frequency: ReturnType<typeof param>; start: unknown; stop: unknown }[] = [];
  const gains: { gain: ReturnType<typeof param> }[] = [];
  const filters: { type: string; frequency: ReturnType<typeof param> }[] = [];
  const ctx = {
    state,
    currentTime: 2,
    destination: {},
    resume: vi.fn(() => Promise.resolve()),
    createGain: () => {
      const g = { gain: param(), connect: vi.fn() };
      gains.push(g);
      return g;
    },
    createBiquadFilter: () => {
      const f = { type: "", frequency: param(), connect: vi.fn() };
      filters.push(f);
      return f;
    },
    createOscillator: () => {
      const o = { type: "", frequency: param(), connect: vi.fn(), start: vi.fn(), stop: vi.fn() };
      oscillators.push(o);
      return o;
    },
  };
  return { ctx: ctx as unknown as AudioContext, raw: ctx, oscillators, gains, filters };
}

describe("notification tones", () => {
  it("plays two sines for squad at volume x 0.3 for 70 ms", () => {
    const fake = fakeContext();
    const tones = new NotificationTones(() => fake.ctx);
    expect(tones.play("squad", 0.5)).toBe(true);
    expect(fake.oscillators.map((o) => [o.type, o.frequency.setValueAtTime.mock.calls[0][0]])).toEqual([
      ["sine", 392],
      ["sine", 494],
    ]);
    expect(fake.gains[0].gain.setValueAtTime).toHaveBeenCalledWith(0.15, 2);
    expect(fake.gains[0].gain.exponentialRampToValueAtTime).toHaveBeenCalledWith(0.001, 2.07);
  });

  it("filters the channel tone and glides the system tone", () => {
    const fake = fakeContext();
    const tones = new NotificationTones(() => fake.ctx);
    tones.play("channel", 1);
    expect(fake.filters[0].type).toBe("lowpass");
    expect(fake.oscillators[0].type).toBe("sawtooth");
    tones.play("system", 1);
    expect(fake.oscillators[1].frequency.linearRampToValueAtTime).toHaveBeenCalledWith(660, 2.1);
  });

  it("stays silent at volume 0 and for kinds without a tone, and resumes a suspended context", () => {
    const create = vi.fn(() => fakeContext("suspended").ctx);
    const tones = new NotificationTones(create);
    expect(tones.play("public", 0)).toBe(false);
    expect(tones.play("private", 1)).toBe(false);
    expect(create).not.toHaveBeenCalled();
    expect(tones.play("feedback", 1)).toBe(true);
    expect(tones.play("arena", 1)).toBe(true);
    expect(create).toHaveBeenCalledOnce();
  });
});
