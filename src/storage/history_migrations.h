#pragma once

#include "storage/migrator.h"

#include <vector>

// The history schema's migrations, in order, under their recorded identifiers.
namespace varnet::historyMigrations {

std::vector<Migration> all();

} // namespace varnet::historyMigrations
