/** The text of a failure: command rejections are plain strings, thrown errors carry a message. */
export function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err !== null && typeof err === "object" && "message" in err && typeof err.message === "string") {
    return err.message;
  }
  return String(err);
}
