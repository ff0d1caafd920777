// What the contact handlers of the level objects share: whether the attempt is
// being played, the level that is, and who the other party of a contact is.
#pragma once

namespace ink {

struct Collision2D;
class DestroyPath;
class LevelController;

namespace contact {

// The game controller's attempt is in PLAY.
bool playing();
// The level of the running attempt; nullptr outside a game.
LevelController* level();
// The level's goal is reached: the countdown's end wins.
void winWhenTimeEnds();
// The fragment is in the name of the touching collider's object or of the body carrying it,
// so a hit box on a child of a rock still counts as the rock.
bool partyNamed(const Collision2D& c, const char* fragment);
// The other party is the finished drawn body (layer 14).
bool isDrawnBody(const Collision2D& c);
// The drawn body's marks, where it carries them.
DestroyPath* pathOf(const Collision2D& c);

}  // namespace contact
}  // namespace ink
