import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostedClient } from "./hosted";

vi.mock("../ipc/shellApi", () => ({ appVersion: async () => "2.0.1" }));
vi.mock("../ipc/transport", () => ({ invoke: async () => null, listen: async () => () => undefined }));

const { FeedbackBoard } = await import("./FeedbackBoard");
const { useAuthStore } = await import("./services");

function fakeClient(handler: (method: string, url: string, body: unknown) => { status: number; body?: unknown }) {
  const requests: { method: string; url: string; body: unknown }[] = [];
  const client: HostedClient = {
    config: async () => ({ url: "http://127.0.0.1:9/", publishableKey: "pk" }),
    fetch: async (url, init) => {
      const body = init?.body ? JSON.parse(String(init.body)) : undefined;
      const method = init?.method ?? "GET";
      requests.push({ method, url, body });
      const r = handler(method, url, body);
      return new Response(r.body === undefined ? null : JSON.stringify(r.body), { status: r.status });
    },
    now: () => 0,
  };
  return { client, requests };
}

afterEach(cleanup);

describe("feedback board", () => {
  it("checks the form, then submits the row as the logged-in account", async () => {
    useAuthStore.setState({ loggedInAccount: "Pilot", alias: "Ace" });
    const { client, requests } = fakeClient(() => ({ status: 201, body: [{ id: 1 }] }));
    render(<FeedbackBoard client={client} />);
    await screen.findByText("Submitting as pilot · v2.0.1");
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Tanks stutter" } });
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: " when turning " } });
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Submit" })[1]));
    expect(screen.getByText("Pick a category")).toBeTruthy();
    expect(requests).toHaveLength(0);
    fireEvent.change(screen.getByLabelText("Category"), { target: { value: "physics" } });
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Submit" })[1]));
    await screen.findByText("Submitted! Thanks for the feedback.");
    expect(requests[0].body).toMatchObject({ type: "bug", category: "physics", title: "Tanks stutter", description: "when turning", reporter: "pilot", client_version: "2.0.1" });
    expect((screen.getByLabelText("Title") as HTMLInputElement).value).toBe("");
  });

  it("browses entries and upvotes once per name", async () => {
    useAuthStore.setState({ loggedInAccount: null, alias: "Ace" });
    const entry = { id: 5, type: "bug", category: "ui", title: "Overlap", description: "d", reporter: "x", client_version: "1", status: "open", upvotes: 2, upvoted_by: ["x"], created_at: "" };
    const { client, requests } = fakeClient((method) => (method === "GET" ? { status: 200, body: [entry] } : { status: 204 }));
    render(<FeedbackBoard client={client} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Browse" })));
    await screen.findByText("1 entries");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "▲ 2" })));
    await screen.findByRole("button", { name: "▲ 3" });
    const patch = requests.find((r) => r.method === "PATCH")!;
    expect(patch.body).toEqual({ upvotes: 3, upvoted_by: ["x", "ace"] });
  });
});
