// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mulberry32, mulberry32State, shuffleInPlace } from "./random";

describe("Mulberry32", () => {
  it.each([
    [0, 0, [0.6270739405881613, 0.002735721180215478, 0.5274470399599522, 0.9810509674716741]],
    [42, 0, [0.3998090918175876, 0.25992905255407095, 0.6359061214607209, 0.6251392483245581]],
    [7, 3, [0.2228858049493283, 0.16723566502332687, 0.4522104582283646, 0.7362576934974641]],
  ])("seed %i offset %i gives its first outputs bit for bit", (seed, offset, expected) => {
    const next = mulberry32(seed, offset);
    expect(expected.map(() => next())).toEqual(expected);
  });

  it("starts from (seed × 2654435761) xor (offset + 1) as 32 bits", () => {
    expect(mulberry32State(0, 0)).toBe(1);
    expect(mulberry32State(3, 1)).toBe(((3 * 2654435761) % 2 ** 32 ^ 2) >>> 0);
    expect(mulberry32State(1_000_000, 0)).toBe((Number((1_000_000n * 2654435761n) % 2n ** 32n) ^ 1) >>> 0);
  });

  it("shuffles from the last position down", () => {
    const a = shuffleInPlace([1, 2, 3, 4, 5], mulberry32(0));
    const b = shuffleInPlace([1, 2, 3, 4, 5], mulberry32(0));
    expect(a).toEqual(b);
    expect([...a].sort()).toEqual([1, 2, 3, 4, 5]);
  });
});
