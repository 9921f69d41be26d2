#include "game/cards.h"

namespace quentar {
int RankValue(std::string_view) { return 0; }
char ColourLetter(std::string_view) { return 'N'; }
int FoundationIndex(std::string_view) { return 0; }
std::string TopCard(const std::string& pile) { return pile.size() < 2 ? "" : pile.substr(pile.size() - 2); }
int RandomPosition(double, int) { return 1; }
void DealGame(Door&) {}
}  // namespace quentar
