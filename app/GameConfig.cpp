/*
 * Holds one process-wide configuration, built empty on first use.
 */
#include "app/GameConfig.h"

GameConfig& GameConfig::instance() {
    static GameConfig config;
    return config;
}
