-- ardour7-lua signal.lua LUA_DIR SESSION_DIR NAME SECONDS [show]
-- Puts a stereo region of SECONDS at 0 on the first track, so the test signal
-- can go into the session: Ardour's Lua has no import without the editor, so
-- the region is bounced from the empty track (two mono files, signal%L.wav and
-- signal%R.wav) and ardour-check.sh then writes the signal over those files.
-- "show" prints Tarnix's controls as the session opened, before it is saved.
local lua_dir, dir, name, seconds = arg[1], arg[2], arg[3], tonumber(arg[4])
dofile(lua_dir .. "/common.lua")

load_session(dir, name)
assert(Session, "cannot load the session")
local track = first_track():to_track()
if arg[5] == "show" then print_controls("Controls as the session opened:", controls(find_tarnix(track))) end
local length = math.floor(seconds * SAMPLE_RATE)
-- nil_proc(), not nil: Ardour 7.3 crashes on a nil endpoint.
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "signal")
check(not region:isnil(), "bounce a placeholder region")
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
check(track:playlist():n_regions() == 1, "region on the track")
Session:save_state("", false, false, false)
finish("signal region")
