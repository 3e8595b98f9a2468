// The update steps wired to the shell's updater and process plugins and the hosted back end.
import { hostedClient } from "../account/services";
import { relaunch } from "../ipc/plugins/process";
import { check } from "../ipc/plugins/updater";
import { invoke } from "../ipc/transport";
import { createAppUpdate } from "./appUpdate";

const appUpdate = createAppUpdate({ check, relaunch, invoke, hosted: hostedClient });

export const { checkForUpdate, installUpdate, fetchReleaseHistory, cleanupLegacyInstall } = appUpdate;
