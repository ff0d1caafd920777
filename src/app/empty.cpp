// Keeps the game library valid while its folders have no sources yet.
