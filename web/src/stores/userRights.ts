// Whether the signed-in account may use the administrators' views. Rights come from the hosted
// back end's user table once account sign-in exists; until then nobody is an administrator.
export function useIsAdmin(): boolean {
  return false;
}
