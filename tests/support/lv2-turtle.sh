# Sourced by the host checks: what the LV2 bundle's Turtle says, read with sordi (Debian's sordi),
# one line per fact, so that a check asks the host for exactly what the bundle declares.
#
#   turtle_control_ports BUNDLE   "index symbol in|out default" for each control port, by index
#   turtle_presets BUNDLE         "uri<TAB>label" for each preset, in the order of their URIs
#   turtle_preset_values BUNDLE URI
#                                 "symbol value" for each port the preset sets

readonly turtle_lv2=http://lv2plug.in/ns/lv2core
readonly turtle_rdf=http://www.w3.org/1999/02/22-rdf-syntax-ns

turtle_control_ports() {  # bundle
    sordi "$1/brakvane.ttl" | awk -v lv2="$turtle_lv2" -v rdf="$turtle_rdf" '
        function text(s) { split(s, t, "\""); return t[2] }
        $2 == "<" lv2 "#index>" { index_of[$1] = text($3) }
        $2 == "<" lv2 "#symbol>" { symbol[$1] = text($3) }
        $2 == "<" lv2 "#default>" { default_of[$1] = text($3) }
        $2 == "<" rdf "#type>" && $3 == "<" lv2 "#ControlPort>" { control[$1] = 1 }
        $2 == "<" rdf "#type>" && $3 == "<" lv2 "#OutputPort>" { output[$1] = 1 }
        END {
            for (p in control)
                print index_of[p], symbol[p], (p in output) ? "out" : "in", default_of[p]
        }' | sort -n
}

turtle_presets() {  # bundle
    sordi "$1/presets.ttl" | awk '
        $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" {
            split($0, t, "\""); print substr($1, 2, length($1) - 2) "\t" t[2]
        }' | sort
}

turtle_preset_values() {  # bundle, preset uri
    sordi "$1/presets.ttl" | awk -v preset="<$2>" -v lv2="$turtle_lv2" '
        function text(s) { split(s, t, "\""); return t[2] }
        $1 == preset && $2 == "<" lv2 "#port>" { port[$3] = 1 }
        $2 == "<" lv2 "#symbol>" { symbol[$1] = text($3) }
        $2 == "<http://lv2plug.in/ns/ext/presets#value>" { value[$1] = text($3) }
        END { for (p in port) print symbol[p], value[p] }' | sort
}
