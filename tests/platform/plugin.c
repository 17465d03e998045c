/* SPDX-License-Identifier: MIT */
/* A user's plugin that carries a copy of tessrel linked from the static
 * archive, whole, and exports all of it as a plugin without a version
 * script does. The tests reach that copy through the plugin's handle. */
int tessrel_plugin_version(void) { return 1; }
