# -*- coding: utf-8 -*-

"""Runs zorv-cli for one gateway and reads its JSON report."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import re

from ansible.module_utils.basic import env_fallback
from ansible.module_utils.common.text.converters import to_text

# zorv-cli also takes inventory host names; the modules take addresses only, so that a
# mistyped target fails here rather than as a name zorv-cli does not know.
TARGET_PATTERN = re.compile(r'^(tcp|serial):\S+$')


def connection_spec():
    return dict(
        target=dict(type='str', required=True),
        login=dict(type='str', default='admin'),
        password=dict(type='str', no_log=True, fallback=(env_fallback, ['ZORV_PASSWORD'])),
        timeout=dict(type='int'),
        deadline=dict(type='int'),
        cli=dict(type='path'),
        identity=dict(type='path'),
    )


def check_target(module):
    if not module.params['password']:
        module.fail_json(msg='no password: give password, or set ZORV_PASSWORD for the task')
    target = module.params['target']
    if not TARGET_PATTERN.match(target):
        module.fail_json(msg='target must be tcp:HOST[:PORT] or serial:DEVICE, not %r' % target)


# The login ID and password go to the gateway as two words of one command line: a blank
# would split one, a control character (a CR above all) would end the command early.
LOGIN_WORD_PATTERN = re.compile(r'^[^\x00-\x20\x7f]+$')


def check_login_words(module):
    if not LOGIN_WORD_PATTERN.match(module.params['login'] or ''):
        module.fail_json(msg='login must be one word, without blanks or control characters')
    if not LOGIN_WORD_PATTERN.match(module.params['password'] or ''):
        module.fail_json(msg='password must be one word, without blanks or control characters')


def read_report(stdout):
    """The last JSON object zorv-cli printed, or None when it printed none."""
    for line in reversed(to_text(stdout, errors='surrogate_or_strict').splitlines()):
        line = line.strip()
        if not line.startswith('{'):
            continue
        try:
            report = json.loads(line)
        except ValueError:
            continue
        if isinstance(report, dict):
            return report
    return None


def run(module, command, options, arguments, data=None):
    """Runs `zorv-cli COMMAND OPTIONS... -- TARGET ARGUMENTS...`; returns (rc, report, stderr).

    The password travels in the child's environment only; `data` (settings that may hold
    secrets) on its standard input, never on its command line.
    """
    check_login_words(module)
    params = module.params
    cli = params['cli'] or module.get_bin_path('zorv-cli', required=True)
    argv = [cli, command, '--format', 'json', '--login', params['login']]
    if params['timeout'] is not None:
        argv += ['--timeout', str(params['timeout'])]
    if params['deadline'] is not None:
        argv += ['--deadline', str(params['deadline'])]
    if params.get('identity'):
        argv += ['--identity', params['identity']]
    argv += options
    argv.append('--')
    argv.append(params['target'])
    argv += arguments
    rc, stdout, stderr = module.run_command(
        argv, data=data, environ_update={'ZORV_PASSWORD': params['password']})
    return rc, read_report(stdout), to_text(stderr, errors='surrogate_or_strict')


# zorv-cli's exit code for a gateway it could not reach.
NO_CONNECTION = 6


def fail(module, rc, report, stderr, reachable=False, **extra):
    """Fails the task with zorv-cli's own message and exit code; a gateway that cannot be
    reached is reported as unreachable, as Ansible reports a host it cannot reach, unless
    `reachable` says that it was reached far enough to hold a change."""
    error = (report or {}).get('error') or {}
    message = error.get('message') or stderr.strip() or 'zorv-cli ended with exit code %d' % rc
    # A save can fail after the backup was written; the backup is then what restores.
    if (report or {}).get('backup'):
        extra['backup_file'] = report['backup']
    code = error.get('code', rc)
    if code == NO_CONNECTION and not reachable:
        # Ansible counts a result as unreachable only when it is not also failed.
        module.exit_json(msg=message, rc=code, stderr=stderr, target=module.params['target'],
                         unreachable=True, failed=False, **extra)
    module.fail_json(msg=message, rc=code, stderr=stderr,
                     target=module.params['target'], **extra)
