import { describe, expect, it } from "vitest";
import { connectionNotice, NOTICE_ID } from "./connectionNotice";

describe("connection notice", () => {
  it("shows one notice for the latest trouble and removes it once connected", () => {
    const show = connectionNotice(document);
    show("unauthorized");
    expect(document.getElementById(NOTICE_ID)!.textContent).toMatch(/Open the full address that the program printed/);
    show("disconnected");
    expect(document.querySelectorAll(`#${NOTICE_ID}`)).toHaveLength(1);
    expect(document.getElementById(NOTICE_ID)!.getAttribute("role")).toBe("alert");
    expect(document.getElementById(NOTICE_ID)!.textContent).toMatch(/^Disconnected/);
    show("connected");
    expect(document.getElementById(NOTICE_ID)).toBeNull();
  });
});
