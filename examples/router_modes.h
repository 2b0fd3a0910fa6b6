/*
 * router_modes.h - a router's three modes as static grammar data, shared by
 * the modes shell and the TCP session server:
 *
 *   exec       "HOST#"             show version | show mode | show running-config
 *                                  | configure terminal
 *                                  | debug parser <0-9> | exit
 *   config     "HOST(config)#"     hostname <word> | interface <word> | exit | end
 *                                  (falls back to exec: "do" without the word)
 *   config-if  "HOST(config-if)#"  shutdown | mtu <64-9216> | ip address A.B.C.D
 *                                  | exit | end   (falls back to config)
 *
 * Each session's state is a router_session_t, found from the session's
 * user pointer.
 */
#ifndef ROUTER_MODES_H
#define ROUTER_MODES_H

#include "cliparse.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct router_session {
    char host[32];                           /* the prompt's host name */
    char interfaces[PARSER_SESSION_MODE_DEPTH][32]; /* values of config-if */
    int quit;                                /* exit typed in exec mode */
} router_session_t;

extern const parser_mode_t router_exec_mode;
extern const parser_mode_t router_config_mode;
extern const parser_mode_t router_config_if_mode;

/* Prepares a session with its own state on the exec mode. */
int router_session_init(parser_session_t *session, router_session_t *state,
                        parser_config_t *context, editor_config_t *editor);

#ifdef __cplusplus
}
#endif

#endif
