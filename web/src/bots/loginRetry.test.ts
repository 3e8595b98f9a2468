import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { loginRefusal } from "./loginRetry";

describe("refused logins", () => {
  it("retries the throttle answer three times, 10.5 to 12.5 s apart, then gives up", () => {
    const random = mulberry32(7);
    const answers = [0, 1, 2, 3].map((n) => loginRefusal("Please WAIT 10 SECONDS before logging in again", n, random));
    for (const answer of answers.slice(0, 3)) {
      if (answer.kind !== "retry") throw new Error("expected a retry");
      expect(answer.delayMs).toBeGreaterThanOrEqual(10500);
      expect(answer.delayMs).toBeLessThan(12500);
    }
    expect(answers.map((a) => (a.kind === "retry" ? a.attempt : a.kind))).toEqual([1, 2, 3, "reject"]);
    expect(loginRefusal("wait 10 seconds", 0, () => 0.5).text).toBe("login throttled (server double-handled our resend) — retry 1/3 in 11.5s");
    expect(answers[3].text).toBe("login REJECTED: Please WAIT 10 SECONDS before logging in again");
  });

  it("rejects any other refusal at once", () => {
    expect(loginRefusal("Banned", 0, () => 0)).toEqual({ kind: "reject", text: "login REJECTED: Banned" });
  });
});
