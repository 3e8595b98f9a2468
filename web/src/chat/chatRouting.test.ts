import { describe, expect, it } from "vitest";
import {
  AwayState, ChatType, commandRoute, compassPoint, gridSquare, prepareAndRoute, resolveVariables, routeLine,
  splitChatSounds, type ChatVariables, type RouteContext,
} from "./chatRouting";

const vars: ChatVariables = { x: 30000, y: 5000, direction: 0, speed: 0, alias: "Ace" };
const online: RouteContext = { alias: "Ace", channels: ["alpha"], connected: true };

describe("chat variables", () => {
  it.each([
    [0, 0, "A1"],
    [1023, 1024, "A2"],
    [30000, 5000, "Z5"],
    [-5, -5, "A1"],
  ])("grid square of %d,%d is %s", (x, y, square) => {
    expect(gridSquare(x, y)).toBe(square);
  });

  it.each([
    [0, "N"], [7, "N"], [8, "NNE"], [60, "E"], [120, "S"], [232, "NNW"], [233, "N"], [-15, "NNW"], [480 + 180, "W"],
  ])("direction %d faces %s", (direction, point) => {
    expect(compassPoint(direction)).toBe(point);
  });

  it("replaces variables regardless of case and leaves other text", () => {
    const text = resolveVariables("%COORD %exact %Facing %heading %squad %count[Rifle] %flagger 50%", {
      ...vars,
      direction: 60,
      itemCount: (name) => (name === "Rifle" ? 3 : undefined),
    });
    expect(text).toBe("Z5 1875,312 E stationary none 3 nobody 50%");
  });
});

describe("chat sounds", () => {
  it("plays the first sound once, shows only the words and sends the rest with the bong byte", () => {
    expect(splitChatSounds("hello %5 %7")).toEqual({ shown: "hello", play: 5, sent: "hello %7", bong: 5 });
  });

  it("sends sounds above 30 but does not play or hide them", () => {
    expect(splitChatSounds("go %45 now")).toEqual({ shown: "go %45 now", play: undefined, sent: "go now", bong: 45 });
    expect(splitChatSounds("100% sure %0")).toEqual({ shown: "100% sure %0", play: undefined, sent: "100% sure %0", bong: 0 });
  });

  it("keeps an emoji code from becoming a sound", () => {
    const routed = prepareAndRoute("%100% %3", vars, online);
    expect(routed.send).toEqual({ message: "💯", type: ChatType.Public, target: "", bong: 3 });
    expect(routed.play).toBe(3);
  });
});

describe("chat routing", () => {
  it.each([
    ["hello", "Ace> hello", "public", { message: "hello", type: ChatType.Public, target: "" }],
    ["//push", "Ace> push", "team", { message: "push", type: ChatType.Team, target: "" }],
    ["'push", "Ace> push", "team", { message: "push", type: ChatType.Team, target: "" }],
    ["#regroup", "[Squad] Ace: regroup", "squad", { message: "regroup", type: ChatType.Squad, target: "" }],
    [";hi all", "[alpha] Ace: hi all", "channel", { message: "hi all", type: ChatType.Channel, target: "alpha" }],
    [";1;hi", "[alpha] Ace: hi", "channel", { message: "hi", type: ChatType.Channel, target: "alpha" }],
    [";ALPHA;hi", "[alpha] Ace: hi", "channel", { message: "hi", type: ChatType.Channel, target: "alpha" }],
    [":Bob:see you", "-> Bob: see you", "private", { message: "see you", type: ChatType.Private, target: "Bob" }],
  ])("%s", (line, shown, kind, send) => {
    const routed = routeLine(line, online);
    expect(routed.show[0]).toEqual({ text: shown, kind });
    expect(routed.send).toEqual({ ...send, bong: 0 });
  });

  it("sends nothing while not in a zone", () => {
    expect(routeLine("hello", { ...online, connected: false }).send).toBeUndefined();
  });

  it.each([
    [[], ";hi", "You have not joined any chat channels — use ?chatadd <channel>"],
    [["alpha"], ";2;hi", '"2" isn\'t in your chat list'],
    [["alpha"], ";beta;hi", '"beta" isn\'t in your chat list'],
    [["alpha"], ";1;", "Usage: ;name;message  or  ;n;message"],
  ])("channel %j %s answers without sending", (channels, line, answer) => {
    const routed = routeLine(line, { ...online, channels });
    expect(routed.show).toEqual([{ text: answer, kind: "feedback" }]);
    expect(routed.send).toBeUndefined();
  });

  it("turns / into a message to the selected player, or to oneself without a selection", () => {
    expect(routeLine("/hi", { ...online, selected: "Bob" }).send?.target).toBe("Bob");
    const self = routeLine("/note", online);
    expect(self.send).toBeUndefined();
    expect(self.show.map((l) => l.text)).toEqual(["-> Ace: note", "[PM] Ace: note"]);
  });

  it("hands moderator lines, targeted commands and /*prize on", () => {
    expect(routeLine("*warp A1", online).moderator).toEqual({ line: "*warp A1" });
    expect(routeLine(":Bob:*kill", online).moderator).toEqual({ line: "*kill", target: "Bob" });
    expect(routeLine("/*prize Rifle", online).send).toEqual({ message: "*prize Rifle", type: ChatType.Private, target: "Ace", bong: 0 });
    expect(routeLine("/*warp A1", online).moderator).toEqual({ line: "*warp A1" });
  });

  it("echoes a ? command and splits name and arguments", () => {
    const routed = routeLine("?Away back soon", online);
    expect(routed.show).toEqual([{ text: "Ace> ?Away back soon", kind: "feedback" }]);
    expect(routed.command).toEqual({ name: "away", args: "back soon" });
    expect(routed.send).toBeUndefined();
  });

  it("forwards server commands only while connected", () => {
    const known = (name: string) => ["team", "spec", "zoom", "help"].includes(name);
    expect(commandRoute("team", "", true, known)).toBe("forward");
    expect(commandRoute("spec", "", true, known)).toBe("forward");
    expect(commandRoute("team", "", false, known)).toBe("local");
    expect(commandRoute("zoom", "0.2", true, known)).toBe("local");
    expect(commandRoute("help", "", true, known)).toBe("local");
    expect(commandRoute("help", "how do I buy", true, known)).toBe("forward");
    expect(commandRoute("whatever", "", true, known)).toBe("forward");
  });
});

describe("away mode", () => {
  it("answers each sender at most once a minute, never [Away] lines or while offline", () => {
    const away = new AwayState();
    expect(away.replyTo("Bob", "hi", "Ace", true, 0)).toBeUndefined();
    expect(away.command("")).toBe("Away mode ON — PMs get: is away from the keyboard.");
    expect(away.replyTo("Bob", "hi", "Ace", true, 1000)).toBe("[Away] Ace is away from the keyboard.");
    expect(away.replyTo("bob", "hi again", "Ace", true, 60999)).toBeUndefined();
    expect(away.replyTo("Cid", "[Away] Cid is out", "Ace", true, 2000)).toBeUndefined();
    expect(away.replyTo("Cid", "hi", "Ace", false, 2000)).toBeUndefined();
    expect(away.replyTo("Bob", "hi", "Ace", true, 61000)).toBe("[Away] Ace is away from the keyboard.");
    expect(away.command("lunch")).toBe("Away mode ON — PMs get: lunch");
    expect(away.command("")).toBe("Away mode OFF");
  });
});
