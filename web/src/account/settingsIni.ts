// The game install's "settings.ini": the last "Username=", "Password=" and "Accounts=" lines win.

export interface SavedSettings {
  username: string;
  password: string;
  accountUrl: string;
}

export function parseSettingsIni(text: string): SavedSettings {
  const out: SavedSettings = { username: "", password: "", accountUrl: "" };
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line.startsWith("Username=")) out.username = line.slice(9).trim();
    else if (line.startsWith("Password=")) out.password = line.slice(9).trim();
    else if (line.startsWith("Accounts=")) out.accountUrl = line.slice(9).trim();
  }
  return out;
}
