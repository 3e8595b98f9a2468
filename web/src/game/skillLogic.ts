// Evaluation of skill logic: skill ids joined by "&", "|", "!" and parentheses, with the
// prefixed terms "%" n (class id), "@" n (experience at least n), "#" n and "-" n (always held).

export interface SkillLogicHolder {
  classId: number;
  experience?: number;
  /** Skills the holder has; null when not known (a bare id then counts as held). */
  skills?: ReadonlySet<number> | null;
}

const KEEP = /[^0-9%@#\-!&|()]/g;

/**
 * Whether `logic` holds. Empty logic, blanks or two double quotes pass, and so does logic with
 * nothing left after removing other characters. A malformed expression fails.
 * `mapObject` reads experience terms as passing (the switches' form).
 */
export function evaluateSkillLogic(logic: string | null | undefined, holder: SkillLogicHolder, mapObject = false): boolean {
  const raw = (logic ?? "").trim();
  if (raw === "" || raw === '""') return true;
  let s = raw.replace(KEEP, "");
  if (s === "") return true;
  if (s[0] === "&") s = s.slice(1);
  try {
    return new LogicReader(s, holder, mapObject).read() !== 0;
  } catch {
    return false;
  }
}

class LogicReader {
  private at = 0;
  constructor(
    private readonly s: string,
    private readonly holder: SkillLogicHolder,
    private readonly mapObject: boolean,
  ) {}

  read(): number {
    if (this.s.length === 0) return 0;
    return this.or();
  }

  private or(): number {
    let value = this.and();
    while (this.s[this.at] === "|") {
      this.at++;
      const right = this.and(); // both operands are always read
      value = value || right ? 1 : 0;
    }
    return value;
  }

  private and(): number {
    let value = this.not();
    while (this.s[this.at] === "&") {
      this.at++;
      const right = this.not();
      value = value && right ? 1 : 0;
    }
    return value;
  }

  private not(): number {
    let inverted = false;
    while (this.s[this.at] === "!") {
      this.at++;
      inverted = !inverted;
    }
    const value = this.primary();
    return inverted ? (value ? 0 : 1) : value;
  }

  private primary(): number {
    if (this.s[this.at] === "(") {
      this.at++;
      const value = this.or();
      if (this.s[this.at] === ")") this.at++; // a missing ")" is accepted
      return value;
    }
    return this.term();
  }

  private term(): number {
    let prefix = "";
    const c = this.s[this.at];
    if (c === "%" || c === "@" || c === "#" || c === "-") {
      prefix = c;
      this.at++;
    }
    const start = this.at;
    while (this.at < this.s.length && this.s[this.at] >= "0" && this.s[this.at] <= "9") this.at++;
    if (this.at === start) throw new Error("skill logic: a term has no number");
    const n = Number(this.s.slice(start, this.at));
    switch (prefix) {
      case "%":
        return this.holder.classId === n ? 1 : 0;
      case "@":
        return this.mapObject || (this.holder.experience ?? 0) >= n ? 1 : 0;
      case "#":
      case "-":
        return 1;
      default:
        return !this.holder.skills || this.holder.skills.has(n) ? 1 : 0;
    }
  }
}

/** The logic without its term prefixes (as the zone's exit-spectator logic is checked). */
export const stripTermPrefixes = (logic: string) => logic.replace(/[%@#]/g, "");
