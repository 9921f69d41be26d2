// The player's counters only grow, and stop at their largest value.
#pragma once

#include <limits>

namespace quentar {

// Adds `amount` (0 or more) to a counter of the player's record. A counter
// stops at the largest value of its type instead of overflowing, as the save
// caps the merged counters: a record that already holds the largest total
// stays there rather than turning negative.
template <typename T>
void AddCapped(T& counter, int amount) {
  const T most = std::numeric_limits<T>::max();
  counter = counter > most - amount ? most : static_cast<T>(counter + amount);
}

}  // namespace quentar
