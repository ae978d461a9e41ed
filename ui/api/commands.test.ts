import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import * as commands from './commands';
import { frontEndCommands } from './commands';
import type { ShellChannel } from './transport';

// Records what the page sends; replies with whatever the test puts in `reply`.
class FakeShell implements ShellChannel {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  reply: (cmd: string) => Promise<unknown> = () => Promise.resolve(null);
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args });
    return this.reply(cmd);
  }
  callback(): number {
    return 0;
  }
  uncallback(): void {}
}

let shell: FakeShell;
beforeEach(() => {
  shell = new FakeShell();
  window.__kestrinShell = shell;
});
afterEach(() => {
  delete window.__kestrinShell;
});

const last = () => shell.calls[shell.calls.length - 1];

describe('command wrappers', () => {
  // One call of every wrapper.
  const everyWrapper: [string, () => Promise<unknown>][] = [
    ['scan_file', () => commands.scanFile('/a.png')],
    ['get_audit_entries', () => commands.getAuditEntries()],
    ['get_audit_count', () => commands.getAuditCount()],
    ['get_total_scan_count', () => commands.getTotalScanCount()],
    ['save_assessment', () => commands.saveAssessment('{}', 'text')],
    ['get_app_setting', () => commands.getAppSetting('language')],
    ['set_app_setting', () => commands.setAppSetting('language', 'de')],
    ['file_preview', () => commands.filePreview('/a.png')],
    ['reveal_in_folder', () => commands.revealInFolder('/a.png')],
    ['identity_exists', () => commands.identityExists()],
    ['generate_identity', () => commands.generateIdentity()],
    ['get_public_key', () => commands.getPublicKey()],
    ['reveal_mnemonic', () => commands.revealMnemonic()],
    ['certificate_exists', () => commands.certificateExists()],
    ['generate_certificate', () => commands.generateCertificate()],
    ['create_attestation', () => commands.createAttestation(1, 'confirm')],
    ['get_attestations_for_entry', () => commands.getAttestationsForEntry(1)],
    ['get_all_attestations', () => commands.getAllAttestations()],
    ['analyze_image', () => commands.analyzeImage(1)],
    ['analyze_audio', () => commands.analyzeAudio(1)],
    ['analyze_video', () => commands.analyzeVideo(1)],
    ['stamp_audit_entry', () => commands.stampAuditEntry(1)],
    ['check_has_stamp', () => commands.checkHasStamp(1)],
    ['generate_disclosures_for_entry', () => commands.generateDisclosuresForEntry(1, 'fr')],
    ['generate_pdf_report', () => commands.generatePdfReport({ kind: 'singleEntry', entry_id: 1 }, 'en')],
    ['workflow_start', () => commands.workflowStart('/a.png')],
    ['workflow_submit_attestation', () => commands.workflowSubmitAttestation('w', 'annotate', 'why')],
    ['workflow_select_disclosure', () => commands.workflowSelectDisclosure('w', 'generic')],
    ['workflow_stamp', () => commands.workflowStamp('w')],
    ['workflow_skip_stamp', () => commands.workflowSkipStamp('w')],
    ['setup_status', () => commands.setupStatus()],
    ['setup_progress', () => commands.setupProgress()],
    ['setup_start', () => commands.setupStart(false)],
    ['setup_cancel', () => commands.setupCancel()],
    ['fetch_update_manifest', () => commands.fetchUpdateManifest()],
    ['publish_to_network', () => commands.publishToNetwork(1)],
    ['get_published_entry_ids', () => commands.getPublishedEntryIds()],
    ['claim_handle', () => commands.claimHandle('anna')],
  ];

  it('cover the table, each sending its command with exactly its table keys', async () => {
    for (const [, run] of everyWrapper) await run();
    expect(shell.calls.map((c) => c.cmd)).toEqual(everyWrapper.map(([name]) => name));
    expect(new Set(shell.calls.map((c) => c.cmd))).toEqual(new Set(Object.keys(frontEndCommands)));
    for (const { cmd, args } of shell.calls) {
      expect([cmd, Object.keys(args).sort()]).toEqual([cmd, [...frontEndCommands[cmd as commands.CommandName]].sort()]);
      for (const value of Object.values(args)) expect(value).not.toBeUndefined();
    }
    const wrappers = Object.values(commands).filter((v) => typeof v === 'function');
    expect(wrappers).toHaveLength(everyWrapper.length);
  });

  it.each([
    ['get_audit_entries with the default limit', () => commands.getAuditEntries(), { limit: 100 }],
    ['get_audit_entries with a limit', () => commands.getAuditEntries(500), { limit: 500 }],
    ['a declaration without reason', () => commands.createAttestation(7, 'confirm'), { entryId: 7, kind: 'confirm', reason: null }],
    ['a declaration with a blank reason', () => commands.createAttestation(7, 'correctToAi', ' \n\t '), { entryId: 7, kind: 'correctToAi', reason: null }],
    ['a declaration with a reason', () => commands.createAttestation(7, 'annotate', '  cropped  '), { entryId: 7, kind: 'annotate', reason: 'cropped' }],
    ['a flow declaration with null', () => commands.workflowSubmitAttestation('w1', 'confirm', null), { workflowId: 'w1', kind: 'confirm', reason: null }],
    ['a flow declaration with a blank reason', () => commands.workflowSubmitAttestation('w1', 'annotate', '   '), { workflowId: 'w1', kind: 'annotate', reason: null }],
    ['a flow declaration with a reason', () => commands.workflowSubmitAttestation('w1', 'annotate', ' re-shot\n'), { workflowId: 'w1', kind: 'annotate', reason: 're-shot' }],
    [
      'a range report with snake_case scope keys',
      () => commands.generatePdfReport({ kind: 'range', from_unix: 10, to_unix: 20, type_filter: null }, 'de'),
      { scope: { kind: 'range', from_unix: 10, to_unix: 20, type_filter: null }, language: 'de' },
    ],
    ['a command without arguments', () => commands.getAuditCount(), {}],
  ])('send %s', async (_, run, args) => {
    await run();
    expect(last().args).toEqual(args);
  });

  it('give the reply as it came and fail with the error string as it came', async () => {
    shell.reply = (cmd) => (cmd === 'get_app_setting' ? Promise.resolve(null) : Promise.reject('file not found: /x'));
    await expect(commands.getAppSetting('language')).resolves.toBeNull();
    await expect(commands.scanFile('/x')).rejects.toBe('file not found: /x');
  });
});
