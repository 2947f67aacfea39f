-- Run by ardour7-lua on the dummy backend. What to do comes from the environment, since the
-- interpreter passes no arguments to its script:
--   BRAKVANE_MODE      "create": a new session with a stereo track for each insert, the
--                      plug-in on it, the settings applied through Ardour's own preset and
--                      control calls, and a take recorded from the dummy inputs; "reopen": load
--                      the session, show what the plug-in holds, then apply the settings (without
--                      saving)
--   BRAKVANE_SESSION   the session's folder; its name is the folder's last part
--   BRAKVANE_TYPE      how the plug-in is inserted, as ARDOUR.PluginType names the format:
--                      "LXVST" (the default), "LV2" or "VST3", on the track "In"; or two of them
--                      joined by "+" ("LXVST+LV2", "LXVST+VST3"): the first on "In", the second on
--                      a track named after its format ("Lv2", "Vst3"), the left output of the
--                      first and the right one of the second to the master bus, so that an
--                      export holds one insert in each channel, from the same run of the engine
--   BRAKVANE_ID_LXVST, BRAKVANE_ID_LV2, BRAKVANE_ID_VST3
--                      the identifier Ardour knows each format's plug-in by: the VST 2 unique id
--                      (decimal) and the VST 3 class id (32 hexadecimal digits) as its caches
--                      list them, the LV2 URI; those of the formats inserted
--   BRAKVANE_SETTINGS  "pN" (a program, through Ardour's preset list; see formats for VST 3's
--                      BRAKVANE_VST3_PROGRAMS), "I=V" (parameter I) or
--                      "symbol=V" (the parameter of that LV2 port symbol: its name in lower case,
--                      "_" for a space), separated by spaces, applied in order to every insert;
--                      V is the VST 2 plug-in's value (see plain_value for a VST 3 insert)
--   BRAKVANE_TEMPO     beats per minute of the tempo map from bar 1 on (4/4), when set
--   BRAKVANE_SECONDS   length of the take: recorded at least this long, then cut to it
--   BRAKVANE_START     optional: the frame where the take and the session's range start (0)
--   BRAKVANE_SHOW      parameters to print, by index or symbol (as for "I=V" and "symbol=V"),
--                      separated by spaces
-- A parameter's index counts the parameters as Ardour does: the plug-in's own index for a VST 2
-- plug-in, the control ports (inputs and outputs, no audio or atom port) for an LV2 plug-in, the
-- controller's list without its program change for a VST 3 plug-in (which leaves out Freq Alt
-- and the spare: name its parameters by symbol).
-- Lines for the caller start with "brakvane:"; the rest is Ardour's own chatter.

local function env(name)
	local value = os.getenv(name)
	if not value or value == "" then error("missing environment variable " .. name) end
	return value
end

local function words(text)
	local list = {}
	for w in string.gmatch(text or "", "%S+") do list[#list + 1] = w end
	return list
end

-- Polls until done() holds, for at most the seconds given; fails with the message after them.
local function wait_until(seconds, done, message)
	for _ = 1, seconds * 20 do
		if done() then return end
		ARDOUR.LuaAPI.usleep(50000)
	end
	error(message)
end

-- Waits for the engine to run two cycles: a change made before it has then reached the plug-in
-- in a cycle of its own. A user's changes come cycles apart; Ardour hands an LV2 or VST 3 plug-in
-- the changes made between two cycles together, in the next one, where a VST 3 plug-in takes them
-- in its own order.
local function two_cycles()
	for _ = 1, 2 do
		local seen = AudioEngine:processed_samples()
		wait_until(10, function() return AudioEngine:processed_samples() ~= seen end,
			"the engine does not run")
	end
end

local mode = env("BRAKVANE_MODE")
local dir = env("BRAKVANE_SESSION")
local name = string.match(dir, "([^/]+)/*$")

-- Each format's track when it is the second of two, and how Ardour names a factory program in
-- its preset list: a VST 2 program "VST:<id>:<number, four digits>", a VST 3 one (from the
-- controller's program list) "VST3-P:<class id>:<number, four digits>"; the LV2 presets are the
-- bundle's, "<plug-in URI>:preset:<number, two digits>". With BRAKVANE_VST3_PROGRAMS=files a
-- VST 3 program is the preset file that holds its state, "VST3-S:<class id>:program-<number, two
-- digits>" (common.sh's install_vst3_programs): loading a factory program hangs Ardour 7.3.
local formats = {
	LXVST = { track = "Vst2", preset = "VST:%s:%04d" },
	LV2 = { track = "Lv2", preset = "%s:preset:%02d" },
	VST3 = { track = "Vst3", preset = os.getenv("BRAKVANE_VST3_PROGRAMS") == "files"
		and "VST3-S:%s:program-%02d" or "VST3-P:%s:%04d" },
}

-- The inserts: the track, the plug-in's type and its identifier; with two, the channel of the
-- master bus each track's output keeps (1 left, 2 right).
local kind = os.getenv("BRAKVANE_TYPE") or "LXVST"
local inserts = {}
for type in string.gmatch(kind, "[^+]+") do
	assert(formats[type], "unknown plug-in type " .. type .. " in BRAKVANE_TYPE " .. kind)
	local this = { type = type, id = os.getenv("BRAKVANE_ID_" .. type) }
	assert(this.id and this.id ~= "", "no identifier for the " .. type .. " insert (BRAKVANE_ID_" .. type .. ")")
	this.track = #inserts == 0 and "In" or formats[type].track
	inserts[#inserts + 1] = this
end
assert(#inserts == 1 or #inserts == 2, "BRAKVANE_TYPE " .. kind .. ": one type or two")
if #inserts == 2 then
	inserts[1].channel = 1
	inserts[2].channel = 2
end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the dummy backend did not start")

local function the_insert(track_name)
	local track = Session:route_by_name(track_name)
	assert(not track:isnil(), "no track " .. track_name)
	local processor = track:nth_plugin(0)
	assert(not processor:isnil(), "no plug-in on track " .. track_name)
	return processor, processor:to_insert()
end

-- The index of the parameter named by its LV2 port symbol, counted as Ardour counts them: the
-- control ports, inputs and outputs (every parameter of a VST 2 plug-in is one).
local function parameter_index(insert, symbol)
	local plugin = insert:plugin(0)
	local index = 0
	for port = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(port) then
			local label = string.lower(string.gsub(plugin:parameter_label(port), " ", "_"))
			if label == symbol then return index end
			index = index + 1
		end
	end
	error("no parameter " .. symbol)
end

-- What Ardour holds for each parameter (for a VST 2 plug-in what the plug-in answers, for an
-- LV2 plug-in its port's value, for a VST 3 one its plain value as Ardour keeps it), with the
-- track's name when there is more than one insert.
local function show(tag, insert, track_name)
	local line = "brakvane: " .. tag .. (#inserts > 1 and " (" .. track_name .. ")" or "") .. ":"
	for _, key in ipairs(words(os.getenv("BRAKVANE_SHOW"))) do
		local index = tonumber(key) or parameter_index(insert, key)
		local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, index, true)
		line = line .. string.format(" %s=%.9g", key, value)
	end
	print(line)
end

-- The value Ardour's control of a parameter takes for the VST 2 plug-in's value. A VST 3 control
-- holds the controller's plain value, which for a stepped parameter is the step's number (0 to
-- the number of steps, Ardour's upper bound): the setting's value, on a step, times that bound,
-- rounded. A continuous parameter's plain value is the effect's own (Release's too, whose plain
-- range is 0 to 2).
local function plain_value(this, insert, index, value)
	if this.type ~= "VST3" then return value end
	local _, refs = insert:plugin(0):get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
	local descriptor = refs[2]
	if descriptor.toggled or descriptor.integer_step then
		return math.floor(value * descriptor.upper + 0.5)
	end
	return value
end

local function apply(processor, insert, setting, this)
	local program = string.match(setting, "^p(%d+)$")
	if program then
		local uri = string.format(formats[this.type].preset, this.id, tonumber(program))
		local plugin = insert:plugin(0)
		local preset = plugin:preset_by_uri(uri)
		assert(preset and preset.valid, "no preset " .. uri)
		-- Said first, for the caller to tell where Ardour stopped if it does not come back.
		print("brakvane: loading preset " .. uri .. " (" .. this.track .. ")")
		io.stdout:flush()
		assert(plugin:load_preset(preset), "cannot load preset " .. uri)
		two_cycles()
		return
	end
	local key, value = string.match(setting, "^([%w_]+)=([-%d.eE]+)$")
	assert(key, "cannot read the setting " .. setting)
	local index = tonumber(key) or parameter_index(insert, key)
	assert(ARDOUR.LuaAPI.set_processor_param(processor, index,
		plain_value(this, insert, index, tonumber(value))), "cannot set parameter " .. key)
	two_cycles()
end

local function create()
	local session = create_session(dir, name, 48000)
	assert(session, "cannot create the session " .. dir)
	-- The take is replaced before the export: nothing may shape its start or end.
	Session:cfg():set_use_region_fades(false)
	Session:cfg():set_use_transport_fades(false)

	local tempo = os.getenv("BRAKVANE_TEMPO")
	if tempo and tempo ~= "" then
		local map = Temporal.TempoMap.fetch_writable()
		map:set_tempo(Temporal.Tempo(tonumber(tempo), tonumber(tempo), 4), Temporal.timepos_t(0))
		Temporal.TempoMap.update(map)
	end
	print(string.format("brakvane: tempo %.9g",
		Temporal.TempoMap.read():quarters_per_minute_at(Temporal.timepos_t(0))))

	for _, this in ipairs(inserts) do
		local tracks = Session:new_audio_track(2, 2, nil, 1, this.track,
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		assert(tracks:size() == 1, "no track " .. this.track)
		local track = tracks:front()
		local plugin = ARDOUR.LuaAPI.new_plugin(Session, this.id, ARDOUR.PluginType[this.type], "")
		assert(not plugin:isnil(), "Ardour does not know the plug-in " .. this.id)
		assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot insert the plug-in")
		if this.channel then
			-- Only this channel of the track's output reaches the master bus.
			track:output():audio(2 - this.channel):disconnect_all()
		end

		local processor, insert = the_insert(this.track)
		show("inserted", insert, this.track)
		for _, setting in ipairs(words(os.getenv("BRAKVANE_SETTINGS"))) do
			apply(processor, insert, setting, this)
			show("after " .. setting, insert, this.track)
		end
		track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	end

	-- The take is recorded, for Ardour to make its sources and region, and then made the same
	-- whatever the machine's load did to the recording: the region starts at the first frame of
	-- its files, at BRAKVANE_START, and lasts exactly the take's length, which is also the
	-- session's range (the export's). Where a loaded engine started or stopped the capture does
	-- not reach the check.
	local start = tonumber(os.getenv("BRAKVANE_START") or "") or 0
	local frames = math.floor(tonumber(env("BRAKVANE_SECONDS")) * Session:nominal_sample_rate())
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	-- A quarter of a second beyond the take, for whatever the capture leaves off its start.
	local until_frame = frames + math.floor(Session:nominal_sample_rate() / 4)
	wait_until(120, function() return Session:transport_sample() >= until_frame end,
		"the transport did not reach frame " .. until_frame)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_until(60, function() return not Session:transport_rolling() end,
		"the transport did not stop")

	for _, this in ipairs(inserts) do
		-- The capture's region, once the butler has made it. Now and then the stop leaves a
		-- second, empty capture behind, or a second region of the same take (its files): they
		-- go, the take stays.
		local playlist = Session:route_by_name(this.track):to_track():playlist()
		local take
		wait_until(60, function()
			local seen = {}
			take = nil
			for region in playlist:region_list():iter() do
				local files = region:source(0):name() .. " " .. region:source(1):name()
				if region:length():samples() == 0 or seen[files] then
					playlist:remove_region(region)
				elseif take then
					error("more than one recorded take on " .. this.track)
				else
					seen[files] = true
					take = region
				end
			end
			return take ~= nil
		end, "no recorded region on " .. this.track)
		local recorded = take:length():samples()
		assert(recorded >= frames,
			string.format("recorded %d frames on %s, fewer than %d", recorded, this.track, frames))
		take:set_start(Temporal.timepos_t(0))
		take:set_position(Temporal.timepos_t(start))
		take:set_length(Temporal.timecnt_t(frames))
		local audio = take:to_audioregion()
		audio:set_fade_in_active(false)
		audio:set_fade_out_active(false)
		print(string.format("brakvane: take %s of %s, %d frames (of %d recorded), files %s %s",
			take:name(), this.track, take:length():samples(), recorded, take:source(0):name(),
			take:source(1):name()))
	end
	Session:locations():session_range_location():set(Temporal.timepos_t(start),
		Temporal.timepos_t(start + frames))
	for _, this in ipairs(inserts) do
		local _, insert = the_insert(this.track)
		show("saved", insert, this.track)
	end
	assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save")
end

local function reopen()
	assert(load_session(dir, name), "cannot load the session " .. dir)
	for _, this in ipairs(inserts) do
		local processor, insert = the_insert(this.track)
		show("reopened", insert, this.track)
		for _, setting in ipairs(words(os.getenv("BRAKVANE_SETTINGS"))) do
			apply(processor, insert, setting, this)
			show("after " .. setting, insert, this.track)
		end
	end
end

-- close_session() frees the session's objects whatever Lua still holds of them, and the
-- interpreter's own clean-up at exit would then touch freed memory (with MALLOC_PERTURB_ set it
-- crashes every time): each mode keeps its references in a function of its own, and they are
-- collected before the close.
local run = ({ create = create, reopen = reopen })[mode]
assert(run, "unknown BRAKVANE_MODE " .. mode)
run()
run = nil
collectgarbage()
collectgarbage()
close_session()
print("brakvane: done")
