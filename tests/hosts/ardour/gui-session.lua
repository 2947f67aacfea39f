-- Run by ardour7-lua on the dummy backend: a new session for the GUI check, with one stereo track
-- "In" that has the plug-in on it. What to make comes from the environment, since the
-- interpreter passes no arguments to its script:
--   BRAKVANE_SESSION     the session's folder; its name is the folder's last part
--   BRAKVANE_TYPE        the plug-in's format as ARDOUR.PluginType names it (LXVST, LV2, VST3)
--   BRAKVANE_PLUGIN      the plug-in's identifier: the VST 2 unique id (decimal) or the VST 3
--                        class id (32 hexadecimal digits) as Ardour's caches list them, or the
--                        LV2 URI
--   BRAKVANE_PROGRAM     optional: a program, chosen through Ardour's preset list (for VST 3 a
--                        preset file, see below)
--   BRAKVANE_AUTOMATION  the automation mode of parameter 0 (kFreq): Manual or Touch (a saved
--                        Write comes back as Off when Ardour loads the session)
-- Lines for the caller start with "brakvane:"; the rest is Ardour's own chatter.

local function env(name)
	local value = os.getenv(name)
	if not value or value == "" then error("missing environment variable " .. name) end
	return value
end

local dir = env("BRAKVANE_SESSION")
local name = string.match(dir, "([^/]+)/*$")

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the dummy backend did not start")
assert(create_session(dir, name, 48000), "cannot create the session " .. dir)

-- Everything that holds the session's objects lives in this function, so that it is collected
-- before close_session() frees them (the interpreter would touch them again at its exit).
local function make()
	local tracks = Session:new_audio_track(2, 2, nil, 1, "In",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert(tracks:size() == 1, "no track")
	local track = tracks:front()
	local plugin = ARDOUR.LuaAPI.new_plugin(Session, env("BRAKVANE_PLUGIN"),
		ARDOUR.PluginType[env("BRAKVANE_TYPE")], "")
	assert(not plugin:isnil(), "Ardour does not know the plug-in " .. env("BRAKVANE_PLUGIN"))
	assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot insert the plug-in")
	local processor = track:nth_plugin(0)

	local program = os.getenv("BRAKVANE_PROGRAM")
	if program and program ~= "" then
		-- Ardour names a VST 2 program "VST:<id>:<number, four digits>" in its preset list; an LV2
		-- preset is known by the URI of our bundle, "<plug-in URI>:preset:<two digits>". A VST 3
		-- program comes from the preset file that holds its state (common.sh's
		-- install_vst3_programs), "VST3-S:<class id>:program-<two digits>": a factory program,
		-- "VST3-P:<class id>:<four digits>", hangs Ardour 7.3 as it loads.
		local formats = { LXVST = "VST:%s:%04d", VST3 = "VST3-S:%s:program-%02d", LV2 = "%s:preset:%02d" }
		local uri = string.format(formats[env("BRAKVANE_TYPE")], env("BRAKVANE_PLUGIN"),
			tonumber(program))
		local insert_plugin = processor:to_insert():plugin(0)
		local preset = insert_plugin:preset_by_uri(uri)
		assert(preset and preset.valid, "no preset " .. uri)
		assert(insert_plugin:load_preset(preset), "cannot load preset " .. uri)
	end

	local modes = { Manual = ARDOUR.AutoState.Off, Touch = ARDOUR.AutoState.Touch }
	local mode = modes[env("BRAKVANE_AUTOMATION")]
	assert(mode, "unknown automation mode " .. env("BRAKVANE_AUTOMATION"))
	-- Freq is parameter 0 of the VST 2 and VST 3 plug-ins and port 5 of the LV2 one (after audio
	-- and events).
	local freq = env("BRAKVANE_TYPE") == "LV2" and 5 or 0
	local control = processor:to_automatable():automation_control(
		Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, freq), false)
	assert(not control:isnil(), "no automation control for Freq")
	control:set_automation_state(mode)

	assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save")
end

make()
make = nil
collectgarbage()
collectgarbage()
close_session()
print("brakvane: done")
