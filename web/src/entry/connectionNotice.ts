// What a browser page shows when it cannot talk to the program that served it, instead of
// waiting forever for answers that will not come.
import type { ConnectionState } from "../ipc/transport";

export const NOTICE_ID = "connection-notice";

export const NOTICE_TEXT: Record<Exclude<ConnectionState, "connected">, { title: string; body: string }> = {
  unauthorized: {
    title: "This page is not connected to Morvask ZPK Studio",
    body:
      "Its address lacks the access token of the running program, or carries one from an earlier run. " +
      'Open the full address that the program printed when it started: the line "serving http://127.0.0.1:<port>/#token=<token>".',
  },
  disconnected: {
    title: "Disconnected from Morvask ZPK Studio",
    body: "The program has stopped, so this page can no longer reach it. Start it again and open the address it prints.",
  },
};

/** Returns the function that shows (or, once connected, removes) the notice in `doc`. */
export function connectionNotice(doc: Document): (state: ConnectionState) => void {
  return (state) => {
    doc.getElementById(NOTICE_ID)?.remove();
    if (state === "connected") return;
    const text = NOTICE_TEXT[state];
    const box = doc.createElement("div");
    box.id = NOTICE_ID;
    box.setAttribute("role", "alert");
    box.dataset.state = state;
    Object.assign(box.style, {
      position: "fixed",
      inset: "0",
      zIndex: "2147483647",
      display: "flex",
      flexDirection: "column",
      alignItems: "center",
      justifyContent: "center",
      gap: "12px",
      padding: "32px",
      background: "rgba(10, 12, 16, 0.94)",
      color: "#e5e7eb",
      font: "15px/1.5 system-ui, sans-serif",
      textAlign: "center",
    });
    const title = doc.createElement("h1");
    Object.assign(title.style, { margin: "0", fontSize: "20px", color: "#fca5a5" });
    title.textContent = text.title;
    const body = doc.createElement("p");
    Object.assign(body.style, { margin: "0", maxWidth: "640px" });
    body.textContent = text.body;
    box.append(title, body);
    doc.body.appendChild(box);
  };
}
