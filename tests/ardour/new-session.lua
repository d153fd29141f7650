-- ardour7-lua new-session.lua LUA_DIR SESSION_DIR NAME
-- A new session with one stereo track carrying Tarnix; checks the controls
-- Ardour shows before anything is set: names, ranges and the real defaults.
local lua_dir, dir, name = arg[1], arg[2], arg[3]
dofile(lua_dir .. "/common.lua")

create_session(dir, name, SAMPLE_RATE)
assert(Session, "cannot create the session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local proc = add_tarnix(tracks:front())

local list = controls(proc)
print_controls("Controls of a new Tarnix:", list)
check_values(list, default_values(), "new plug-in")
for i, p in ipairs(PARAMETERS) do
  local c = list[i]
  if c then
    check(near(c.lower, p[3]) and near(c.upper, p[4]) and near(c.normal, p[2]) and c.toggled == (p[5] == true),
      string.format("%s: range %.1f..%.1f, default %.1f%s", c.name, c.lower, c.upper, c.normal, c.toggled and ", switch" or ""))
  end
end

Session:save_state("", false, false, false)
finish("new session")
