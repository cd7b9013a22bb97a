#pragma once
// The commands of catalogue: the books, readers, authors, publishers and media types forms, stock-taking.

namespace kolvu {

class CommandRegistry;

void registerCatalogueCommands(CommandRegistry& commands);

} // namespace kolvu
