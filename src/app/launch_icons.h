#pragma once

// Launch steps 1–3: the icon diagnostics around setting the application's icon from our
// resources. Source-application names and icons come from the installed .desktop entries from
// here on.
namespace varnet::launchIcons {

void assign();

} // namespace varnet::launchIcons
