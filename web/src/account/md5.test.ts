import { describe, expect, it } from "vitest";
import { md5Hex } from "./md5";
import { parseSettingsIni } from "./settingsIni";

describe("md5Hex", () => {
  it.each([
    ["", "d41d8cd98f00b204e9800998ecf8427e"],
    ["abc", "900150983cd24fb0d6963f7d28e17f72"],
    ["message digest", "f96b697d7cb7938d525a2f31aaf161d0"],
    // crosses the 56-byte padding boundary into a second block
    ["12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"],
    // UTF-8 bytes, not UTF-16 code units
    ["é", "66ddcd97cfdeabb2f6fb8a999b4bc76f"],
    ["Пароль🚀", "8d8ad081844fd34a792febd595ebb4f0"],
  ])("%j", (text, digest) => {
    expect(md5Hex(text)).toBe(digest);
  });
});

describe("parseSettingsIni", () => {
  it("takes the trimmed rest of the last matching line, over LF and CR LF", () => {
    const text = "[Login]\r\nUsername=first\r\n  Username=  Pilot One  \r\nPassword=5f4dcc3b5aa765d61d8327deb882cf99\nAccounts=http://127.0.0.1:1010\nOther=x";
    expect(parseSettingsIni(text)).toEqual({
      username: "Pilot One",
      password: "5f4dcc3b5aa765d61d8327deb882cf99",
      accountUrl: "http://127.0.0.1:1010",
    });
  });
  it("gives empty texts for missing keys", () => {
    expect(parseSettingsIni("username=lower\n")).toEqual({ username: "", password: "", accountUrl: "" });
  });
});
